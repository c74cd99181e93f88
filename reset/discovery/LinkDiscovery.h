#pragma once

#include "GeneratorLink.h"
#include "LinkFacts.h"
#include "TriggerSource.h"

#include <QList>
#include <QString>

class TAttachment;
class TTransaction;
struct TCatalogue;

struct TDiscoveredLink {
    TGeneratorLink Link; // names as the catalogue holds them
    TLinkFacts Facts;
    // How the trigger steps the generator for this column; identity columns
    // and the clinic's seven take the declared increment.
    TGeneratorStep Step;
    // The generator also hands keys to a global temporary table, whose rows
    // no reservation can hold while it is lowered.
    bool GeneratorFeedsTemporaryTable = false;
    // A trigger that writes the key column again after this link's own
    // assignment, this link's trigger itself in a later statement: the row
    // keeps that value, not the generator's.
    QString KeyRewrittenBy;

    // How far apart the keys the generator gives this column lie: the
    // trigger's GEN_ID step, or the declared increment.
    qint64 KeyStep() const
    {
        return Step.Kind == TGeneratorStep::TKind::Literal ? Step.Literal
                                                           : Facts.Increment.value_or(1);
    }
};

// A generator, or a trigger, whose key column the catalogue does not pin
// down. It is shown with its reason and never reset.
struct TUndeterminedLink {
    QString GeneratorName; // empty where the trigger names none that can be seen
    QString TableName;     // empty where no table is known
    QString TriggerName;   // set where a trigger is the cause
    QString Reason;        // for the user

    friend bool operator==(const TUndeterminedLink &, const TUndeterminedLink &) = default;
};

struct TDiscovery {
    QList<TDiscoveredLink> Links;          // by table, column and generator
    QList<TUndeterminedLink> Undetermined; // by generator, table and trigger
    // The active triggers, procedures, functions and packages that run
    // EXECUTE STATEMENT, as "trigger T" or "procedura P": SQL built at run
    // time may take keys from any generator, which no catalogue shows.
    QStringList StatementRunners;
};

// The links of a catalogue: identity columns; active triggers that fire
// before an insert and assign a generator to a column of the new row; and
// the clinic's seven where their table, key column and generator exist and
// nothing else already links that column. System objects and global
// temporary tables are left out. Every other use the catalogue shows of a
// linked generator, in a procedure, a function, a package or a trigger of
// another kind, is listed as undetermined: the keys it hands out there are
// not known.
TDiscovery DiscoverLinks(const TCatalogue &catalogue);

// Reads the catalogue (one query) and discovers its links.
TDiscovery DiscoverLinks(const TAttachment &attachment, const TTransaction &transaction);
