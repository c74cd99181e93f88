/*
 * Writes the Italian message for a generator whose move to aim may or may not have happened. It
 * gives the cause, a check command with the database name quoted for a shell, and the query that
 * reads the generator. For Unanswered it also adds the two client errors.
 */
#include "UnknownOutcome.h"

#include "GeneratorLink.h"

#include <QRegularExpression>

namespace
{

// The name as a shell takes it back: a path with blanks, or a server's
// "host:C:\dati\clinica.fdb", pasted as it is shown.
QString ShellWord(const QString &text)
{
    // Names made only of these characters pass to a shell unquoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:@%+=,-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    // Anything else is single-quoted, with each inner quote written as '\''; for example, a b's
    // becomes 'a b'\''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

} // namespace

QString UnknownOutcomeMessage(TDoubtCause cause, const QString &databaseName,
                              const TGeneratorLink &link, qint64 aim, const QString &requestError,
                              const QString &readError)
{
    const QString what =
        cause == TDoubtCause::Aborted
            ? QStringLiteral("Il generatore %1 potrebbe essere stato reimpostato oppure no: la "
                             "reimpostazione è stata interrotta mentre lo portava a %2, prima "
                             "della risposta del database.")
            : QStringLiteral("Il generatore %1 potrebbe essere stato reimpostato oppure no: la "
                             "richiesta che lo portava a %2 è fallita prima della risposta del "
                             "database, e rileggerlo con una nuova connessione non è stato "
                             "possibile.");
    // Each arg fills the lowest-numbered markers left: the pair fills %1 and %2, then aim fills
    // %3, then the table fills %4.
    QString message =
        what.arg(link.GeneratorName).arg(aim) +
        QStringLiteral("\nPer saperlo, controllare il database con\n"
                       "    setgenerator-cli check %1\n"
                       "oppure leggere il generatore con\n"
                       "    select gen_id(%2, 0) from rdb$database\n"
                       "È a posto se vale almeno %3 (check lo mostra allora \"allineato\" o "
                       "\"avanti\"); altrimenti ripetere la reimpostazione della tabella %4, che "
                       "si può sempre ripetere senza rischi.")
            .arg(ShellWord(databaseName), StatementName(link, link.GeneratorName, 3))
            .arg(aim)
            .arg(link.TableName);
    // An aborted reset has no failed calls of its own to report.
    if (cause == TDoubtCause::Unanswered)
        message += QStringLiteral("\nErrore della richiesta: %1\nErrore nel rileggerlo: %2")
                       .arg(requestError, readError);
    return message;
}
