/*
 * Resets one generator shared by one or more discovered links inside a single guarded transaction.
 * All the tables are guarded together, then the generator is read, then each link's largest key is
 * read. The largest of those keys decides the move. A generator that is behind is raised, by an
 * identity restart if any link has an identity. A generator that is aligned or ahead stays where
 * it is, unless a single link whose generator feeds no temporary table asks for lowering. Lowering
 * with an identity restarts it within the transaction. Without one, the transaction is dropped and
 * ResetTarget lowers the generator.
 */
#include "DiscoveredLinkReset.h"

#include "DatabaseFacts.h"
#include "GeneratorMove.h"
#include "GeneratorRead.h"
#include "IdentityRestart.h"
#include "KeyRead.h"
#include "KeyValue.h"
#include "TableGuard.h"
#include "TargetReset.h"
#include "Transaction.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <memory>

namespace
{

// Returns the first link whose key column is an identity, or null. That first identity's link is
// the one that gets restarted.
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
    // links must not be empty. The first link names the generator that is read, raised and
    // reported.
    const TGeneratorLink &first = links.first().Link;
    outcome.Generator.Link = first;
    outcome.Links.clear();
    // There is one outcome per link, in the same order, so position indexes both lists below.
    for (const TDiscoveredLink &link : links) {
        TTargetOutcome linkOutcome;
        linkOutcome.Link = link.Link;
        outcome.Links << linkOutcome;
    }
    QList<TGuardedTable> tables;
    for (const TDiscoveredLink &link : links)
        tables << TGuardedTable{link.Link, link.Facts.Identity != TIdentityKind::None};
    // Tables whose column is an identity are marked, and those are reserved rather than only
    // guarded.
    std::unique_ptr<TTransaction> transaction =
        GuardedTransaction(attachment, runLinks, facts, tables);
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
        // value_or(min) lets the first reading win while Maximum holds nothing. For example,
        // maxima 40 and 75 leave 75.
        if (reading.Maximum)
            outcome.Generator.Maximum =
                std::max(outcome.Generator.Maximum.value_or(std::numeric_limits<qint64>::min()),
                         *reading.Maximum);
    }
    outcome.Generator.EmptyTable = allEmpty;
    const TDiscoveredLink *identity = IdentityAmong(links);
    // When the increment is unknown, the identity restart counts it as 1.
    const qint64 increment = generator.Increment.value_or(1);
    const TGeneratorStatus status = StatusOf(generator.Value, outcome.Generator.Maximum);
    if (status == TGeneratorStatus::Behind) {
        // Moved up inside the guarded transaction: as an identity restart when any link has one,
        // otherwise by gen_id steps from the read value.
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
        // The value is kept as is. LeftAhead marks only the ahead case, never the aligned one.
        outcome.Generator.LeftAhead = status == TGeneratorStatus::Ahead;
        return;
    }
    // Lowered, the generator must land on the largest key, which only the
    // whole table tells once every key lies below the generator.
    TTargetOutcome &linkOutcome = outcome.Links.first();
    // Read is set before anything can throw, and the guard below copies the generator's maximum
    // and emptiness into this link on every exit, throws included.
    linkOutcome.Read = TKeyRead::WholeTable;
    const auto wholeTableMaximum = qScopeGuard([&] {
        linkOutcome.Maximum = outcome.Generator.Maximum;
        linkOutcome.EmptyTable = outcome.Generator.EmptyTable;
    });
    if (identity) {
        // Reserved, the table lets no insert draw a key until the restart ends.
        const TColumnValue whole = GuardedMaximum(attachment, *transaction, *facts, first);
        // A null maximum means the table has no rows.
        outcome.Generator.EmptyTable = whole.Kind == TColumnValue::TKind::Null;
        outcome.Generator.Maximum = GeneratorValueOf(whole, first);
        outcome.Generator.After = RestartIdentity(attachment, *transaction, first, generator.Value,
                                                  *outcome.Generator.Maximum, increment);
        return;
    }
    // Ends the guarded transaction first, because ResetTarget reads and lowers on its own. The
    // scope guard then copies the Maximum that ResetTarget leaves in outcome.Generator.
    transaction.reset();
    ResetTarget(attachment, runLinks, facts, outcome.Generator, TAheadGenerator::Lower);
}
