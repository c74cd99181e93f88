#include "TargetReset.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "DatabaseFacts.h"
#include "GeneratorMove.h"
#include "GeneratorRead.h"
#include "KeyRead.h"
#include "KeyValue.h"
#include "TableGuard.h"
#include "Transaction.h"

#include <memory>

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
            GuardedTransaction(attachment, runLinks, facts, {TGuardedTable{link}});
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
