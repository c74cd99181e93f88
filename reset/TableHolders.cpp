/*
 * Builds the refusal for a reset whose table other connections are writing to in open
 * transactions, naming those connections from Firebird's monitoring tables. The lookup runs in its
 * own read-only transaction. If it fails, only the names are left out, and they are reported as
 * not found.
 */
#include "TableHolders.h"

#include "Attachment.h"
#include "GeneratorTargets.h"
#include "Statement.h"
#include "Transaction.h"

namespace
{

// The connections whose open transactions have written to the table, as the
// monitoring tables name them.
QStringList WritingConnections(const TAttachment &attachment, const TGeneratorTarget &target)
{
    // A new transaction, so the monitoring tables show the connections as they are now.
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    // Keeps only tables with at least one insert, update or delete, leaves out this connection,
    // and lists each connection once; the name is upper-cased to match how the catalogue stores
    // it.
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

} // namespace

TError TableHeldByWriters(const TAttachment &attachment, const TGeneratorTarget &target)
{
    QStringList connections;
    // Any TError from the lookup is swallowed, so a failed lookup still yields the refusal.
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
