#include "TableHolders.h"

#include "Attachment.h"
#include "GeneratorLink.h"
#include "SqlText.h"
#include "Statement.h"
#include "Transaction.h"

#include <optional>

namespace
{

// The other connections that hold the table, as the monitoring tables show
// them to this user. A reservation leaves no trace there: a transaction that
// only reserved the table is in neither list.
struct THolders {
    QStringList Writers; // inserted, updated or deleted rows in an open transaction
    QStringList Lockers; // only locked rows (SELECT ... WITH LOCK): no write counts them
    // Set when the server shows this user only its own connections, as it
    // does to anyone who is not SYSDBA, not the database owner, and holds
    // neither RDB$ADMIN nor MONITOR_ANY_ATTACHMENT.
    QString OnlyOwnConnectionsOf;
};

// The connections, one text each, whose open transactions' counters on the
// table meet the condition.
QStringList ConnectionsWhere(const TAttachment &attachment, const TTransaction &transaction,
                             const TGeneratorLink &link, const QString &condition)
{
    return SelectTexts(
        attachment, transaction,
        QStringLiteral("select 'indirizzo ' || coalesce(trim(a.mon$remote_address), 'locale') || "
                       "', programma ' || coalesce(trim(a.mon$remote_process), 'sconosciuto') || "
                       "', utente ' || trim(a.mon$user) "
                       "from mon$table_stats s "
                       "join mon$record_stats r on r.mon$stat_id = s.mon$record_stat_id "
                       "join mon$transactions t on t.mon$stat_id = s.mon$stat_id "
                       "join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id "
                       "where s.mon$stat_group = 2 and s.mon$table_name = %1 "
                       "and a.mon$attachment_id <> current_connection "
                       "group by 1 having %2")
            .arg(StringLiteral(CatalogueName(link, link.TableName)), condition));
}

// One transaction, so that every query reads the same snapshot of the
// monitoring tables.
THolders ReadHolders(const TAttachment &attachment, const TGeneratorLink &link)
{
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    const QString writes =
        QStringLiteral("sum(r.mon$record_inserts + r.mon$record_updates + r.mon$record_deletes)");
    THolders holders;
    holders.Writers = ConnectionsWhere(attachment, transaction, link, writes + " > 0");
    holders.Lockers = ConnectionsWhere(attachment, transaction, link,
                                       writes + " = 0 and sum(r.mon$record_locks) > 0");
    // The same check the server makes before it shows this user the
    // monitoring tables' rows.
    const QStringList restricted =
        SelectTexts(attachment, transaction,
                    QStringLiteral("select trim(current_user) from rdb$database "
                                   "where not rdb$system_privilege(monitor_any_attachment)"));
    if (!restricted.isEmpty())
        holders.OnlyOwnConnectionsOf = restricted.first();
    return holders;
}

QString OnlyOwnConnections(const QString &user)
{
    return QStringLiteral("l'utente %1 vede soltanto le proprie connessioni. Le connessioni di "
                          "tutti gli utenti sono visibili a SYSDBA, al proprietario del database "
                          "e agli utenti con il ruolo RDB$ADMIN o il privilegio di sistema "
                          "MONITOR_ANY_ATTACHMENT.")
        .arg(user);
}

// The connections named, and what keeps the others from being named.
QString NamedConnections(const QStringList &named, const THolders &holders)
{
    if (named.isEmpty()) {
        if (!holders.OnlyOwnConnectionsOf.isEmpty())
            return QStringLiteral("non individuate, perché ") +
                   OnlyOwnConnections(holders.OnlyOwnConnectionsOf);
        return QStringLiteral(
            "non individuate: nessuna transazione ancora aperta di un'altra connessione risulta "
            "aver scritto nella tabella o averne bloccato righe; chi la riserva (SET TRANSACTION "
            "... RESERVING) non compare nelle tabelle di monitoraggio del server.");
    }
    QString text = named.join(QStringLiteral("; "));
    if (!holders.OnlyOwnConnectionsOf.isEmpty())
        text += QStringLiteral("\nQuelle di altri utenti non sono elencate: ") +
                OnlyOwnConnections(holders.OnlyOwnConnectionsOf);
    return text;
}

QStringList Described(const QStringList &connections, const QString &deed)
{
    QStringList described;
    for (const QString &connection : connections)
        described << connection + QStringLiteral(", ") + deed;
    return described;
}

TError WrittenBy(const TGeneratorLink &link, const QString &connections)
{
    return TError(
        QStringLiteral("Altre connessioni stanno scrivendo nella tabella %1 in transazioni "
                       "ancora aperte: il generatore %2 non è stato modificato. Questo server non "
                       "distingue, finché quelle transazioni restano aperte, le modifiche già "
                       "confermate da quelle in sospeso. Chiudere quei programmi, o attendere che "
                       "terminino le loro transazioni, e riprovare.\nConnessioni: %3")
            .arg(link.TableName, link.GeneratorName, connections));
}

// The server says only that the table is held; it does not say how.
TError HeldBy(const TGeneratorLink &link, const QString &connections)
{
    return TError(
        QStringLiteral(
            "Altre connessioni tengono occupata la tabella %1 in transazioni ancora aperte: il "
            "generatore %2 non è stato modificato. Una transazione tiene occupata una tabella, "
            "fino alla sua fine, se vi scrive, se ne blocca righe (SELECT ... WITH LOCK) o se la "
            "riserva (SET TRANSACTION ... RESERVING). Chiudere quei programmi, o attendere che "
            "terminino le loro transazioni, e riprovare.\nConnessioni: %3")
            .arg(link.TableName, link.GeneratorName, connections));
}

} // namespace

TError TableHeldByOthers(const TAttachment &attachment, const TGeneratorLink &link)
{
    std::optional<THolders> holders;
    try {
        holders = ReadHolders(attachment, link);
    } catch (const TError &) {
        // The refusal stands; only the names are missing.
    }
    if (!holders)
        return HeldBy(link, QStringLiteral("non individuate"));
    if (holders->Lockers.isEmpty() && !holders->Writers.isEmpty())
        return WrittenBy(link, NamedConnections(holders->Writers, *holders));
    return HeldBy(link,
                  NamedConnections(
                      Described(holders->Writers, QStringLiteral("che vi scrive")) +
                          Described(holders->Lockers, QStringLiteral("che ne ha bloccato righe")),
                      *holders));
}
