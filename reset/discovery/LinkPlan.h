#pragma once

#include "LinkDiscovery.h"

#include <QList>
#include <QString>

// Why a discovered link is read but its generator left as it is.
enum class TLinkHold {
    None,
    // Every NEXT VALUE FOR gives the same number: no value of the generator
    // lets a second insert through.
    ZeroIncrement,
    // NEXT VALUE FOR steps down into the keys the table holds.
    NegativeIncrement,
    // A trigger steps the generator downwards: the keys run below it, and
    // the table's largest key does not tell where it must stand.
    DownwardStep,
    // A trigger writes the generator's value into the key column without
    // advancing it, GEN_ID(g, 0): the column's next key is the value itself.
    KeptValue,
    // Several generators feed the column: its largest key may come from any
    // of them, and tells none of them where to stand.
    SharedColumn,
    // A trigger writes the key column again after the generator's value went
    // into it: the row keeps that other value.
    KeyRewritten,
    // The generator is used elsewhere in a way the catalogue does not pin
    // down: the keys it hands out there are not known, so no largest key is.
    UndeterminedUse,
};

// A generator is moved only when every one of its uses is known: one link
// held for whatever reason holds every link of its generator, with the same
// hold and message, since moving it for the others would move it for that
// one too.
struct TPlannedLink {
    TDiscoveredLink Discovered;
    TLinkHold Hold = TLinkHold::None;
    QString HoldMessage; // for the user; empty without a hold
    // The table's largest key tells where the generator must stand: not so
    // for a column whose keys run downwards or that several generators feed.
    bool PositionKnown = true;

    // The link's generator cannot serve inserts whatever its value.
    bool Fault() const
    {
        return Hold == TLinkHold::ZeroIncrement || Hold == TLinkHold::NegativeIncrement;
    }
};

// Why a generator was not set to the table's largest key, maximum, which
// lies at the column's limit or leaves no room for the next key.
QString KeyAtLimitMessage(const TDiscoveredLink &link, qint64 maximum);

// What a reset of discovery's links may do with each, in discovery's order;
// dialect is the one the messages' statements are written for.
QList<TPlannedLink> PlanLinks(const TDiscovery &discovery, unsigned dialect);

// A database's links, each with its plan, and what could not be linked.
struct TFoundLinks {
    QList<TPlannedLink> Links;
    QList<TUndeterminedLink> Undetermined;
    // What runs EXECUTE STATEMENT: while anything does, no generator is
    // lowered, since that SQL may have taken keys above any table's largest.
    QStringList StatementRunners;

    QList<TGeneratorLink> GeneratorLinks() const;
    QList<TDiscoveredLink> DiscoveredLinks() const;
    // The positions in Links of the links a reset moves, those that no plan
    // holds, grouped by generator in the order each generator first appears:
    // a generator that feeds several links must end at or above the largest
    // key of all their tables.
    QList<QList<qsizetype>> GeneratorGroups() const;
};

// Discovers and plans the links of the database attached, in one query.
TFoundLinks FindLinks(const TAttachment &attachment, const TTransaction &transaction);
