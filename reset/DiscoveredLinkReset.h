#pragma once

#include "GeneratorCheck.h"
#include "LinkDiscovery.h"
#include "TargetReset.h"

#include <QList>

#include <optional>

class TAttachment;
class TTransaction;
struct TDatabaseFacts;

// What a discovered link's generator and keys show.
struct TLinkReading {
    TGeneratorReading Generator;
    TKeyRead Read = TKeyRead::WholeTable;
    // The largest key, as a reset would take it (0 for an empty table). Read
    // from the generator up, it is known only where a key lies at or above
    // the generator's value: empty means that every key lies below it, and
    // the generator is ahead.
    std::optional<qint64> Maximum;
    bool EmptyTable = false;
    TGeneratorStatus Status = TGeneratorStatus::Aligned;
};

// The status of a generator holding value, beside maximum as TLinkReading
// holds it: behind below it, aligned at it, ahead above it or without it.
TGeneratorStatus StatusOf(qint64 value, const std::optional<qint64> &maximum);

// The value above which ReadDiscoveredLink reads link's keys, where the
// generator holds generatorValue: through an ascending index on the key from
// the generator up, the whole table (empty) elsewhere.
std::optional<qint64> KeysReadAbove(const TDiscoveredLink &link, qint64 generatorValue);

// Fills reading, whose generator is already read, from maximum: the largest
// of link's keys above above, or of them all without it. Raises a TError for
// a key that no generator value can come from.
void TakeKeyMaximum(const TColumnValue &maximum, const TDiscoveredLink &link,
                    std::optional<qint64> above, TLinkReading &reading);

// Reads link's keys from the value of generator, read before in the same
// transaction, up where an ascending index allows, the whole table
// elsewhere; facts were read for link. Raises a TError when a read fails.
TLinkReading ReadDiscoveredLink(const TAttachment &attachment, const TTransaction &transaction,
                                const TDatabaseFacts &facts, const TDiscoveredLink &link,
                                const TGeneratorReading &generator);

// The reset of a generator and of the discovered links it feeds.
struct TGeneratorOutcome {
    // As for one link: Link is the first link's, Maximum the largest key of
    // all their tables, After the generator's value once it was reset.
    TTargetOutcome Generator;
    // One for each link, in order, with what was read of its own table:
    // Maximum, EmptyTable and Read.
    QList<TTargetOutcome> Links;
};

// Each link's outcome: the generator's, with its own table's largest key and
// the read that found it.
QList<TTargetOutcome> LinkOutcomes(const TGeneratorOutcome &outcome);

// Puts the generator that links share, whether one link or several, in line
// with the largest key of all their tables when it is behind, with one move.
// Every table is guarded, or reserved, in one transaction before any is
// read: another connection's pending change to any of them refuses the reset
// with the generator not moved. Each table is read as ReadDiscoveredLink
// reads it. The generator moves with GEN_ID as ResetTarget moves it, an
// identity's with RestartIdentity. Aligned, or ahead, it is left alone,
// except that ahead asks to lower the generator of a single link: that
// takes the whole table's largest key and lowers it as ResetTarget does.
// runLinks and facts are as for ResetTarget. Fills outcome as it goes, and
// raises as ResetTarget does, with outcome.Generator.Maximum the value a
// TMoveInDoubt was to move the generator to.
void ResetDiscoveredGenerator(const TAttachment &attachment, const QList<TGeneratorLink> &runLinks,
                              std::optional<TDatabaseFacts> &facts,
                              const QList<TDiscoveredLink> &links, TAheadGenerator ahead,
                              TGeneratorOutcome &outcome);
