/*
 * Restarts an identity column's engine-owned generator so that it ends at a table's largest key.
 * The restart value n is chosen by the on-disk structure version of the database. The statement
 * runs inside the caller's transaction, which must already hold the table reserved. Before the
 * commit, the new value is checked inside that transaction, and a separate read-only transaction
 * checks that no key was drawn meanwhile. A refusal because the table is in use becomes a TError
 * in the user's words, and any other client error passes through unchanged.
 */
#include "IdentityRestart.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "GeneratorLink.h"
#include "GeneratorRead.h"
#include "Statement.h"
#include "Transaction.h"

#include <limits>

namespace
{

// First on-disk structure major version on which RESTART WITH n leaves the generator at n minus
// the increment; below it the generator is left at n.
constexpr unsigned FirstOdsOfFirebird4 = 13;

TError TableInUse(const TGeneratorLink &link, const QString &serverText)
{
    return TError(QStringLiteral("La tabella %1 è in uso da altre connessioni: il server non "
                                 "permette ora di modificarne la colonna identità %2, e il suo "
                                 "generatore non è stato modificato. Chiudere i programmi che "
                                 "usano la tabella e riprovare.\n%3")
                      .arg(link.TableName, link.KeyColumn, serverText));
}

TError KeysTakenMeanwhile(const TGeneratorLink &link)
{
    return TError(QStringLiteral("Un'altra connessione ha preso nuove chiavi dalla colonna "
                                 "identità %1.%2 durante la reimpostazione: il generatore non è "
                                 "stato modificato. Riprovare.")
                      .arg(link.TableName, link.KeyColumn));
}

TError UnexpectedRestart(const TGeneratorLink &link, qint64 restartWith, qint64 restarted,
                         qint64 maximum)
{
    return TError(QStringLiteral("Il server ha portato il generatore della colonna identità "
                                 "%1.%2 a %3 con RESTART WITH %4, invece che al valore massimo "
                                 "%5: il generatore non è stato modificato")
                      .arg(link.TableName, link.KeyColumn)
                      .arg(restarted)
                      .arg(restartWith)
                      .arg(maximum));
}

// Both an object-in-use status and a lock conflict mean other connections hold the table;
// RestartIdentity rethrows any other client error unchanged.
bool IsTableInUse(const TClientError &error)
{
    return error.Has(isc_obj_in_use) || error.IsLockConflict();
}

} // namespace

qint64 IdentityRestartValue(const TDatabaseVersion &version, const TGeneratorLink &link,
                            qint64 maximum, qint64 increment)
{
    // Example: with maximum 100 and increment 1, version 12 gives n = 100, and version 13 gives n
    // = 101, which that engine stores as 100.
    if (version.OdsMajor < FirstOdsOfFirebird4)
        return maximum;
    // The test is written as a subtraction so that the sum is never computed when it would
    // overflow: a maximum of the qint64 maximum with increment 1 raises instead.
    if (maximum > std::numeric_limits<qint64>::max() - increment)
        throw TError(QStringLiteral("Il valore massimo di %1.%2 (%3) è troppo vicino alla fine "
                                    "dell'intervallo dei generatori: la colonna identità non può "
                                    "dare altre chiavi, e il suo generatore non è stato "
                                    "modificato")
                         .arg(link.TableName, link.KeyColumn)
                         .arg(maximum));
    return maximum + increment;
}

qint64 RestartIdentity(const TAttachment &attachment, TTransaction &transaction,
                       const TGeneratorLink &link, qint64 from, qint64 maximum, qint64 increment)
{
    // Computed before the try, so a range TError raised here is not taken for a client error, and
    // no statement has run yet.
    const qint64 restartWith =
        IdentityRestartValue(attachment.DatabaseVersion(), link, maximum, increment);
    try {
        ExecuteStatement(attachment, transaction,
                         QStringLiteral("alter table %1 alter column %2 restart with %3")
                             .arg(StatementName(link, link.TableName, attachment.Dialect()),
                                  StatementName(link, link.KeyColumn, attachment.Dialect()))
                             .arg(restartWith));
        // The restart shows in this transaction before its commit; so does a
        // value other than the one meant, should a server read n otherwise.
        const qint64 restarted = ReadGenerator(attachment, transaction, link).Value;
        // Compared with maximum, not restartWith: from version 13 on the two differ by the
        // increment, and either way the generator must end at maximum.
        if (restarted != maximum)
            throw UnexpectedRestart(link, restartWith, restarted, maximum);
        // Other transactions still see the generator as the engine holds it.
        const TTransaction look(attachment, TTransactionKind::ReadOnly);
        // The look must still show `from`; any other value means a connection drew a key after the
        // generator was first read, and that key would be handed out again.
        if (ReadGenerator(attachment, look, link).Value != from)
            throw KeysTakenMeanwhile(link);
        // Reached only when both checks pass; other connections see the restart only from here.
        transaction.Commit();
    } catch (const TClientError &error) {
        // A refusal for a table in use may come from the statement or from the commit, and both
        // become TableInUse with the server's own text appended.
        if (IsTableInUse(error))
            throw TableInUse(link, error.Message());
        throw;
    }
    // Read in a fresh transaction after the commit, so the value returned is the committed one
    // that other connections now see.
    const TTransaction reading(attachment, TTransactionKind::ReadOnly);
    return ReadGenerator(attachment, reading, link).Value;
}
