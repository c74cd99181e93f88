#include "TargetReset.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "DatabaseFacts.h"
#include "GeneratorCheck.h"
#include "KeyValue.h"
#include "Transaction.h"

#include <memory>

namespace
{

bool IsLockConflict(const TClientError &error)
{
    return error.Has(isc_lock_conflict) || error.Has(isc_deadlock) ||
           error.Has(isc_read_conflict) || error.Has(isc_update_conflict) ||
           error.Has(isc_lock_timeout);
}

TError PendingChanges(const TGeneratorTarget &target)
{
    return TError(QStringLiteral("La tabella %1 ha modifiche non ancora confermate da un'altra "
                                 "connessione: il generatore %2 non è stato modificato. "
                                 "Riprovare quando saranno confermate o annullate.")
                      .arg(target.TableName, target.GeneratorName));
}

// The connections whose open transactions have written to the table, as the
// monitoring tables name them.
QStringList WritingConnections(const TAttachment &attachment, const TGeneratorTarget &target)
{
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    return SelectTexts(
        attachment, transaction,
        QStringLiteral(
            "select distinct 'indirizzo ' || coalesce(trim(a.mon$remote_address), 'locale') || "
            "', programma ' || coalesce(trim(a.mon$remote_process), 'sconosciuto') || "
            "', utente ' || trim(a.mon$user) "
            "from mon$table_stats s "
            "join mon$record_stats r on r.mon$stat_id = s.mon$record_stat_id "
            "join mon$transactions t on t.mon$stat_id = s.mon$stat_id "
            "join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id "
            "where s.mon$stat_group = 2 and s.mon$table_name = '%1' "
            "and r.mon$record_inserts + r.mon$record_updates + r.mon$record_deletes > 0 "
            "and a.mon$attachment_id <> current_connection")
            .arg(target.TableName.toUpper()));
}

TError TableHeldByWriters(const TAttachment &attachment, const TGeneratorTarget &target)
{
    QStringList connections;
    try {
        connections = WritingConnections(attachment, target);
    } catch (const TError &) {
        // The refusal stands; only the names are missing.
    }
    return TError(
        QStringLiteral("Altre connessioni stanno scrivendo nella tabella %1 in transazioni "
                       "ancora aperte: il generatore %2 non è stato modificato. Questo server non "
                       "distingue, finché quelle transazioni restano aperte, le modifiche già "
                       "confermate da quelle in sospeso. Chiudere quei programmi, o attendere che "
                       "terminino le loro transazioni, e riprovare.\nConnessioni: %3")
            .arg(target.TableName, target.GeneratorName,
                 connections.isEmpty() ? QStringLiteral("non individuate")
                                       : connections.join(QStringLiteral("; "))));
}

// On a server that runs read consistency the read cannot wait for pending
// changes, so the transaction takes the table from every writer before it
// starts instead.
std::unique_ptr<TTransaction> ReservingTransaction(const TAttachment &attachment,
                                                   const TGeneratorTarget &target)
{
    try {
        return std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded,
                                              TReservedTable{target.TableName.toUpper()});
    } catch (const TClientError &error) {
        if (IsLockConflict(error))
            throw TableHeldByWriters(attachment, target);
        throw;
    }
}

// A table the catalogue does not know cannot be reserved; its read then fails
// with the server's own words.
bool NeedsReservation(const TDatabaseFacts &facts, int index)
{
    return facts.ReadConsistency && facts.KeyColumns[static_cast<std::size_t>(index)];
}

std::unique_ptr<TTransaction> GuardedTransaction(const TAttachment &attachment,
                                                 std::optional<TDatabaseFacts> &facts, int index)
{
    const TGeneratorTarget &target = GeneratorTargets[index];
    if (facts && NeedsReservation(*facts, index))
        return ReservingTransaction(attachment, target);
    auto transaction = std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded);
    if (!facts) {
        facts = ReadDatabaseFacts(attachment, *transaction);
        if (NeedsReservation(*facts, index)) {
            transaction.reset();
            return ReservingTransaction(attachment, target);
        }
    }
    return transaction;
}

} // namespace

void ResetTarget(const TAttachment &attachment, std::optional<TDatabaseFacts> &facts,
                 TTargetOutcome &outcome, bool readBefore)
{
    const TGeneratorTarget &target = GeneratorTargets[outcome.Index];
    const std::unique_ptr<TTransaction> transaction =
        GuardedTransaction(attachment, facts, outcome.Index);
    if (readBefore)
        outcome.Before = GeneratorValue(attachment, *transaction, target);
    try {
        outcome.Maximum = GeneratorValueOf(
            ReadKeyMaximum(attachment, *transaction, *facts, outcome.Index), target);
    } catch (const TClientError &error) {
        // The read met a row that another connection has changed and not yet
        // committed, and that connection did not end its transaction within
        // the lock timeout. Its key may lie above the maximum: once committed
        // it would collide with the generator's next values.
        if (IsLockConflict(error))
            throw PendingChanges(target);
        throw;
    }
    ExecuteStatement(attachment, *transaction,
                     target.WritePrefix + QString::number(*outcome.Maximum));
    transaction->Commit();
    outcome.Committed = true;
}
