#include "GroupReset.h"

#include "Attachment.h"
#include "ClientStatus.h"

#include "DatabaseFacts.h"
#include "GeneratorMove.h"
#include "GeneratorRead.h"
#include "IdentityRestart.h"
#include "KeyHeadroom.h"
#include "KeyRead.h"
#include "KeyValue.h"
#include "TableGuard.h"
#include "Transaction.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <memory>

namespace
{

// NEXT VALUE FOR then steps down into the keys the table holds: no value of
// the generator makes the inserts work.
void RequireRisingIncrement(const TGeneratorLink &link, std::optional<qint64> increment)
{
    if (increment && *increment < 0)
        throw TError(QStringLiteral("Il generatore %1 ha incremento %2: NEXT VALUE FOR ne dà "
                                    "valori sempre più piccoli, che ricadono sulle chiavi già "
                                    "presenti nella tabella %3, e nessuna reimpostazione lo "
                                    "evita. Il generatore non è stato modificato: correggerne "
                                    "l'incremento (ALTER SEQUENCE %1 INCREMENT BY 1) e riprovare.")
                         .arg(link.GeneratorName)
                         .arg(*increment)
                         .arg(link.TableName));
}

// The generator lies above the table's largest key. A key that another
// connection took before the reset and has yet to insert may lie between the
// two, and would be handed out again once the generator is lowered. So it is
// lowered only with the table taken from every writer, at once or not at
// all, and only if no key has been taken since the generator was read. Left
// where it is, it only leaves a gap in the keys.
void LowerToMaximum(const TAttachment &attachment, const TDatabaseFacts &facts, TLinkState &outcome)
{
    const TGeneratorLink &link = outcome.Link;
    std::unique_ptr<TTransaction> reserved;
    try {
        reserved =
            std::make_unique<TTransaction>(attachment, TTransactionKind::NoWait,
                                           TReservedTable{CatalogueName(link, link.TableName)});
    } catch (const TClientError &error) {
        if (!error.IsLockConflict())
            throw;
        const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
        outcome.After = ReadGenerator(attachment, transaction, link).Value;
        return;
    }
    // Rows committed since the first read, keys fetched before it among them.
    const TColumnValue above = ReadKeyMaximum(attachment, *reserved, facts, link, outcome.Maximum);
    if (above.Kind != TColumnValue::TKind::Null) {
        outcome.Maximum = GeneratorValueOf(above, link);
        outcome.EmptyTable = false;
    }
    outcome.After =
        *outcome.Maximum >= *outcome.Value
            ? RaiseGenerator(attachment, *reserved, link, *outcome.Value, *outcome.Maximum)
            : LowerUnlessMoved(attachment, *reserved, link, *outcome.Value, *outcome.Maximum);
}

// The link whose largest key is the group's and leaves no room in its column
// for the key after it, as a sentinel row at the type's limit does: a
// generator moved there would fail every insert.
const TDiscoveredLink *KeyAtLimitAmong(const QList<TDiscoveredLink> &links,
                                       const TGroupOutcome &outcome)
{
    for (qsizetype position = 0; position < links.size(); ++position) {
        const std::optional<qint64> &maximum = outcome.Links[position].Maximum;
        if (maximum && !outcome.Links[position].EmptyTable &&
            maximum == outcome.Generator.Maximum &&
            !NextKeyFits(links[position].Facts, *maximum, links[position].KeyStep()))
            return &links[position];
    }
    return nullptr;
}

const TDiscoveredLink *IdentityAmong(const QList<TDiscoveredLink> &links)
{
    const auto found = std::find_if(links.begin(), links.end(), [](const TDiscoveredLink &link) {
        return link.Facts.Identity != TIdentityKind::None;
    });
    return found == links.end() ? nullptr : &*found;
}

} // namespace

void ResetGeneratorGroup(const TAttachment &attachment, const QList<TGeneratorLink> &runLinks,
                         std::optional<TDatabaseFacts> &facts, const QList<TDiscoveredLink> &links,
                         TAheadGenerator ahead, TGroupOutcome &outcome)
{
    const TGeneratorLink &first = links.first().Link;
    outcome.Generator.Link = first;
    outcome.Links.clear();
    for (const TDiscoveredLink &link : links) {
        TLinkState linkOutcome;
        linkOutcome.Link = link.Link;
        outcome.Links << linkOutcome;
    }
    QList<TGuardedTable> tables;
    for (const TDiscoveredLink &link : links)
        tables << TGuardedTable{link.Link, link.Facts.Identity != TIdentityKind::None};
    std::unique_ptr<TTransaction> transaction =
        GuardedTransaction(attachment, runLinks, facts, tables);
    // Over a server each call costs a round trip: the first table's keys
    // come with the generator where that table is read whole.
    const std::optional<TLinkReading> firstReading =
        ReadGeneratorWithWholeTable(attachment, *transaction, *facts, links.first());
    const TGeneratorReading generator =
        firstReading ? firstReading->Generator : ReadGenerator(attachment, *transaction, first);
    outcome.Generator.Value = generator.Value;
    RequireRisingIncrement(first, generator.Increment);
    bool allEmpty = true;
    for (qsizetype position = 0; position < links.size(); ++position) {
        const TLinkReading reading =
            position == 0 && firstReading
                ? *firstReading
                : ReadDiscoveredLink(attachment, *transaction, *facts, links[position], generator);
        TLinkState &linkOutcome = outcome.Links[position];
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
        if (const TDiscoveredLink *atLimit = KeyAtLimitAmong(links, outcome)) {
            outcome.Generator.After = generator.Value;
            outcome.Generator.HeldBecause = KeyAtLimitMessage(*atLimit, *outcome.Generator.Maximum);
            return;
        }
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
    TLinkState &linkOutcome = outcome.Links.first();
    const auto wholeTableMaximum = qScopeGuard([&] {
        linkOutcome.Read = TKeyRead::WholeTable;
        linkOutcome.Maximum = outcome.Generator.Maximum;
        linkOutcome.EmptyTable = outcome.Generator.EmptyTable;
    });
    if (linkOutcome.Read == TKeyRead::FromGenerator) {
        const TColumnValue whole = GuardedMaximum(attachment, *transaction, *facts, first);
        outcome.Generator.EmptyTable = whole.Kind == TColumnValue::TKind::Null;
        outcome.Generator.Maximum = GeneratorValueOf(whole, first);
    }
    if (!outcome.Generator.EmptyTable &&
        !NextKeyFits(links.first().Facts, *outcome.Generator.Maximum, links.first().KeyStep())) {
        outcome.Generator.After = generator.Value;
        outcome.Generator.LeftAhead = true;
        outcome.Generator.HeldBecause =
            KeyAtLimitMessage(links.first(), *outcome.Generator.Maximum);
        return;
    }
    if (identity) {
        // Reserved, the table lets no insert draw a key until the restart ends.
        outcome.Generator.After = RestartIdentity(attachment, *transaction, first, generator.Value,
                                                  *outcome.Generator.Maximum, increment);
        return;
    }
    transaction.reset();
    LowerToMaximum(attachment, *facts, outcome.Generator);
}

QList<TDiscoveredLink> WholeTableGroup(const TGeneratorLink &link)
{
    TDiscoveredLink member;
    member.Link = link;
    return {member};
}
