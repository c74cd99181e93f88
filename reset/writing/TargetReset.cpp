#include "TargetReset.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "DatabaseFacts.h"
#include "GeneratorMove.h"
#include "GeneratorRead.h"
#include "KeyRead.h"
#include "KeyValue.h"
#include "TableHolders.h"
#include "Transaction.h"

#include <memory>

// On a server that runs read consistency the read cannot wait for pending
// changes, so the transaction takes the table from every writer before it
// starts instead.
std::unique_ptr<TTransaction> ReservingTransaction(const TAttachment &attachment,
                                                   const TGeneratorLink &link)
{
    try {
        return std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded,
                                              TReservedTable{CatalogueName(link, link.TableName)});
    } catch (const TClientError &error) {
        if (error.IsLockConflict())
            throw TableHeldByOthers(attachment, link);
        throw;
    }
}

namespace
{

// A table the catalogue does not know cannot be reserved; its read then fails
// with the server's own words.
bool NeedsReservation(const TDatabaseFacts &facts, const TGeneratorLink &link)
{
    return facts.ReadConsistency && facts.KeyColumnOf(link);
}

} // namespace

std::unique_ptr<TTransaction> GuardedTransaction(const TAttachment &attachment,
                                                 const QList<TGeneratorLink> &runLinks,
                                                 std::optional<TDatabaseFacts> &facts,
                                                 const TGeneratorLink &link)
{
    if (facts && NeedsReservation(*facts, link))
        return ReservingTransaction(attachment, link);
    auto transaction = std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded);
    if (!facts) {
        facts = ReadDatabaseFacts(attachment, *transaction, runLinks);
        if (NeedsReservation(*facts, link)) {
            transaction.reset();
            return ReservingTransaction(attachment, link);
        }
    }
    return transaction;
}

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

namespace
{

// The generator lies above the table's largest key. A key that another
// connection took before the reset and has yet to insert may lie between the
// two, and would be handed out again once the generator is lowered. So it is
// lowered only with the table taken from every writer, at once or not at
// all, and only if no key has been taken since the generator was read. Left
// where it is, it only leaves a gap in the keys.
void LowerToMaximum(const TAttachment &attachment, const TDatabaseFacts &facts,
                    TTargetOutcome &outcome)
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
        *outcome.Maximum >= *outcome.Before
            ? RaiseGenerator(attachment, *reserved, link, *outcome.Before, *outcome.Maximum)
            : LowerUnlessMoved(attachment, *reserved, link, *outcome.Before, *outcome.Maximum);
}

} // namespace

void ResetTarget(const TAttachment &attachment, const QList<TGeneratorLink> &runLinks,
                 std::optional<TDatabaseFacts> &facts, TTargetOutcome &outcome,
                 TAheadGenerator ahead)
{
    const TGeneratorLink &link = outcome.Link;
    {
        // Ends without a commit: the generator moves outside it, and it holds
        // nothing else but the reads and the guard.
        const std::unique_ptr<TTransaction> transaction =
            GuardedTransaction(attachment, runLinks, facts, link);
        const TGeneratorReading generator = ReadGenerator(attachment, *transaction, link);
        outcome.Before = generator.Value;
        RequireRisingIncrement(link, generator.Increment);
        const TColumnValue maximum = GuardedMaximum(attachment, *transaction, *facts, link);
        outcome.EmptyTable = maximum.Kind == TColumnValue::TKind::Null;
        outcome.Maximum = GeneratorValueOf(maximum, link);
        if (*outcome.Maximum >= generator.Value) {
            outcome.After =
                RaiseGenerator(attachment, *transaction, link, generator.Value, *outcome.Maximum);
            return;
        }
        if (ahead == TAheadGenerator::Keep) {
            outcome.After = generator.Value;
            outcome.LeftAhead = true;
            return;
        }
    }
    LowerToMaximum(attachment, *facts, outcome);
}
