#include "DiscoveredLinkReset.h"

#include "ClientStatus.h"
#include "DatabaseFacts.h"
#include "GeneratorRead.h"
#include "GeneratorMove.h"
#include "IdentityRestart.h"
#include "KeyRead.h"
#include "KeyValue.h"
#include "TableHolders.h"
#include "TargetReset.h"
#include "Transaction.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <limits>
#include <memory>

namespace
{

// A table the catalogue does not know cannot be reserved; its read then fails
// with the server's own words. An identity's table is always reserved: its
// restart sets the generator outright, and only a table held against new
// inserts keeps the keys they would take meanwhile.
bool NeedsReservation(const TDatabaseFacts &facts, const TDiscoveredLink &link)
{
    return link.Facts.Identity != TIdentityKind::None ||
           (facts.ReadConsistency && facts.KeyColumnOf(link.Link));
}

// Every one of the links' tables taken from every writer at once, waiting
// up to the lock timeout; one still held raises a TError that names the
// connections holding it.
std::unique_ptr<TTransaction> ReservingAll(const TAttachment &attachment,
                                           const QList<TDiscoveredLink> &links)
{
    QList<TReservedTable> tables;
    QSet<QString> names;
    for (const TDiscoveredLink &link : links) {
        const QString name = CatalogueName(link.Link, link.Link.TableName);
        if (!names.contains(name))
            tables << TReservedTable{name};
        names.insert(name);
    }
    try {
        return std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded, tables);
    } catch (const TClientError &error) {
        if (!error.IsLockConflict())
            throw;
    }
    // The server does not say which table it could not take: each one on its
    // own, without waiting, shows.
    for (const TDiscoveredLink &link : links) {
        try {
            const TTransaction alone(attachment, TTransactionKind::NoWait,
                                     TReservedTable{CatalogueName(link.Link, link.Link.TableName)});
        } catch (const TClientError &error) {
            if (error.IsLockConflict())
                throw TableHeldByOthers(attachment, link.Link);
            throw;
        }
    }
    throw TableHeldByOthers(attachment, links.first().Link);
}

// The transaction a generator's reset reads in, guarded against other
// connections' pending changes to every table of links. Learns the
// database's facts first where the run has not.
std::unique_ptr<TTransaction> GeneratorTransaction(const TAttachment &attachment,
                                                   const QList<TGeneratorLink> &runLinks,
                                                   std::optional<TDatabaseFacts> &facts,
                                                   const QList<TDiscoveredLink> &links)
{
    const auto anyNeedsReservation = [&] {
        return std::any_of(links.begin(), links.end(), [&](const TDiscoveredLink &link) {
            return NeedsReservation(*facts, link);
        });
    };
    if (facts && anyNeedsReservation())
        return ReservingAll(attachment, links);
    auto transaction = std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded);
    if (!facts) {
        facts = ReadDatabaseFacts(attachment, *transaction, runLinks);
        if (anyNeedsReservation()) {
            transaction.reset();
            return ReservingAll(attachment, links);
        }
    }
    return transaction;
}

const TDiscoveredLink *IdentityAmong(const QList<TDiscoveredLink> &links)
{
    const auto found = std::find_if(links.begin(), links.end(), [](const TDiscoveredLink &link) {
        return link.Facts.Identity != TIdentityKind::None;
    });
    return found == links.end() ? nullptr : &*found;
}

} // namespace

void ResetDiscoveredGenerator(const TAttachment &attachment, const QList<TGeneratorLink> &runLinks,
                              std::optional<TDatabaseFacts> &facts,
                              const QList<TDiscoveredLink> &links, TAheadGenerator ahead,
                              TGeneratorOutcome &outcome)
{
    const TGeneratorLink &first = links.first().Link;
    outcome.Generator.Link = first;
    outcome.Links.clear();
    for (const TDiscoveredLink &link : links) {
        TTargetOutcome linkOutcome;
        linkOutcome.Link = link.Link;
        outcome.Links << linkOutcome;
    }
    std::unique_ptr<TTransaction> transaction =
        GeneratorTransaction(attachment, runLinks, facts, links);
    const TGeneratorReading generator = ReadGenerator(attachment, *transaction, first);
    outcome.Generator.Before = generator.Value;
    RequireRisingIncrement(first, generator.Increment);
    bool allEmpty = true;
    for (qsizetype position = 0; position < links.size(); ++position) {
        const TLinkReading reading =
            ReadDiscoveredLink(attachment, *transaction, *facts, links[position], generator);
        TTargetOutcome &linkOutcome = outcome.Links[position];
        linkOutcome.Maximum = reading.Maximum;
        linkOutcome.EmptyTable = reading.EmptyTable;
        linkOutcome.Read = reading.Read;
        allEmpty = allEmpty && reading.EmptyTable;
        if (reading.Maximum)
            outcome.Generator.Maximum =
                std::max(outcome.Generator.Maximum.value_or(std::numeric_limits<qint64>::min()),
                         *reading.Maximum);
    }
    outcome.Generator.EmptyTable = allEmpty;
    const TDiscoveredLink *identity = IdentityAmong(links);
    const qint64 increment = generator.Increment.value_or(1);
    const TGeneratorStatus status = StatusOf(generator.Value, outcome.Generator.Maximum);
    if (status == TGeneratorStatus::Behind) {
        outcome.Generator.After =
            identity ? RestartIdentity(attachment, *transaction, identity->Link, generator.Value,
                                       *outcome.Generator.Maximum, increment)
                     : RaiseGenerator(attachment, *transaction, first, generator.Value,
                                      *outcome.Generator.Maximum);
        return;
    }
    // A shared generator is never lowered: the safe lowering takes a single
    // table from its writers, while the generator hands keys to the others
    // too, a temporary table's among them, which cannot be taken.
    if (status == TGeneratorStatus::Aligned || ahead == TAheadGenerator::Keep || links.size() > 1 ||
        links.first().GeneratorFeedsTemporaryTable) {
        outcome.Generator.After = generator.Value;
        outcome.Generator.LeftAhead = status == TGeneratorStatus::Ahead;
        return;
    }
    // Lowered, the generator must land on the largest key, which only the
    // whole table tells once every key lies below the generator.
    TTargetOutcome &linkOutcome = outcome.Links.first();
    linkOutcome.Read = TKeyRead::WholeTable;
    const auto wholeTableMaximum = qScopeGuard([&] {
        linkOutcome.Maximum = outcome.Generator.Maximum;
        linkOutcome.EmptyTable = outcome.Generator.EmptyTable;
    });
    if (identity) {
        // Reserved, the table lets no insert draw a key until the restart ends.
        const TColumnValue whole = GuardedMaximum(attachment, *transaction, *facts, first);
        outcome.Generator.EmptyTable = whole.Kind == TColumnValue::TKind::Null;
        outcome.Generator.Maximum = GeneratorValueOf(whole, first);
        outcome.Generator.After = RestartIdentity(attachment, *transaction, first, generator.Value,
                                                  *outcome.Generator.Maximum, increment);
        return;
    }
    transaction.reset();
    ResetTarget(attachment, runLinks, facts, outcome.Generator, TAheadGenerator::Lower);
}
