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

// Reads link's keys from the value of generator, read before in the same
// transaction, up where an ascending index allows, the whole table
// elsewhere; facts were read for link. Raises a TError when a read fails.
TLinkReading ReadDiscoveredLink(const TAttachment &attachment, const TTransaction &transaction,
                                const TDatabaseFacts &facts, const TDiscoveredLink &link,
                                const TGeneratorReading &generator);

// Puts a discovered link's generator in line with its table when it is
// behind, and leaves it alone when it is aligned or ahead: a generator ahead
// may hold numbers back on purpose. It reads as ReadDiscoveredLink does,
// guarded as ResetTarget is, and moves a generator with GEN_ID as ResetTarget
// does, an identity's with RestartIdentity. runLinks and facts are as for
// ResetTarget. Fills reading and outcome as it goes (outcome.After stays
// empty for a generator left alone), and raises as ResetTarget does.
void ResetDiscoveredLink(const TAttachment &attachment, const QList<TGeneratorLink> &runLinks,
                         std::optional<TDatabaseFacts> &facts, const TDiscoveredLink &link,
                         TLinkReading &reading, TTargetOutcome &outcome);
