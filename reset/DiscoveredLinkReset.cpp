/*
 * Reads a discovered link's generator and keys and, for a single link whose generator lags its
 * table, moves the generator up to the largest key. ReadKeys is shared by the read-only path,
 * ReadDiscoveredLink, and the reset, ResetDiscoveredLink, so both find the maximum the same way
 * and StatusOf ranks the generator against it. The reset reads the generator and the keys in the
 * same transaction that then moves the generator.
 */
#include "DiscoveredLinkReset.h"

#include "DatabaseFacts.h"
#include "GeneratorMove.h"
#include "IdentityRestart.h"
#include "KeyValue.h"
#include "Transaction.h"

#include <limits>

namespace
{

// Reads the keys of link into reading, whose generator is already read.
void ReadKeys(const TAttachment &attachment, const TTransaction &transaction,
              const TDatabaseFacts &facts, const TDiscoveredLink &link, TLinkReading &reading)
{
    const qint64 value = reading.Generator.Value;
    // From the generator up: with value 100 and keys up to 120, the read above 99 finds 120 and
    // the generator is behind; with every key below 100 it finds Null, Maximum stays empty and the
    // generator counts as ahead.
    if (link.Facts.AscendingIndex && value > 0) {
        // Keys greater than value - 1 are the keys from value up, whole or
        // not: a fraction among them is the table's largest key as well.
        const TColumnValue fromValue =
            GuardedMaximum(attachment, transaction, facts, link.Link, value - 1);
        reading.Read = TKeyRead::FromGenerator;
        if (fromValue.Kind != TColumnValue::TKind::Null)
            reading.Maximum = GeneratorValueOf(fromValue, link.Link);
    } else {
        const TColumnValue whole = GuardedMaximum(attachment, transaction, facts, link.Link);
        reading.Read = TKeyRead::WholeTable;
        reading.EmptyTable = whole.Kind == TColumnValue::TKind::Null;
        reading.Maximum = GeneratorValueOf(whole, link.Link);
    }
    reading.Status = StatusOf(value, reading.Maximum);
}

} // namespace

TGeneratorStatus StatusOf(qint64 value, const std::optional<qint64> &maximum)
{
    // Value 5 with maximum 7 is behind, with 7 aligned, with 9 or with no maximum ahead.
    if (!maximum || value > *maximum)
        return TGeneratorStatus::Ahead;
    return value == *maximum ? TGeneratorStatus::Aligned : TGeneratorStatus::Behind;
}

TLinkReading ReadDiscoveredLink(const TAttachment &attachment, const TTransaction &transaction,
                                const TDatabaseFacts &facts, const TDiscoveredLink &link,
                                const TGeneratorReading &generator)
{
    TLinkReading reading;
    reading.Generator = generator;
    ReadKeys(attachment, transaction, facts, link, reading);
    return reading;
}

void ResetDiscoveredLink(const TAttachment &attachment, const QList<TGeneratorLink> &runLinks,
                         std::optional<TDatabaseFacts> &facts, const TDiscoveredLink &link,
                         TLinkReading &reading, TTargetOutcome &outcome)
{
    outcome.Link = link.Link;
    const bool identity = link.Facts.Identity != TIdentityKind::None;
    std::unique_ptr<TTransaction> transaction =
        GuardedTransaction(attachment, runLinks, facts, link.Link);
    // The restart sets the identity's generator outright: only the table
    // held against new inserts keeps the keys taken meanwhile.
    if (identity) {
        // The guarded transaction ends before the reserving one starts, so only one is open on the
        // attachment at a time.
        transaction.reset();
        transaction = ReservingTransaction(attachment, link.Link);
    }
    reading.Generator = ReadGenerator(attachment, *transaction, link.Link);
    outcome.Before = reading.Generator.Value;
    RequireRisingIncrement(link.Link, reading.Generator.Increment);
    ReadKeys(attachment, *transaction, *facts, link, reading);
    outcome.Maximum = reading.Maximum;
    outcome.EmptyTable = reading.EmptyTable;
    if (reading.Status != TGeneratorStatus::Behind)
        return;
    // Behind implies that a maximum was found, so *reading.Maximum holds a value; an identity with
    // no increment read restarts with a step of 1.
    outcome.After =
        identity ? RestartIdentity(attachment, *transaction, link.Link, reading.Generator.Value,
                                   *reading.Maximum, reading.Generator.Increment.value_or(1))
                 : RaiseGenerator(attachment, *transaction, link.Link, reading.Generator.Value,
                                  *reading.Maximum);
}
