/*
 * Builds the login for the databases from the command line and the environment. The user name
 * comes from --user or ISC_USER, and the password from the first line of a file or from
 * ISC_PASSWORD. When all of these are empty, the program's fixed login from ClinicLogin is used
 * instead. PasswordIn refuses a file that others can read, reads it whole, keeps only its first
 * line, and adds a caution about what the eye may miss in it. LoginFrom then refuses a user
 * without a password, or a password without a user, and names the source of each half in the
 * message.
 */
#include "Login.h"

#include "Error.h"
#include "GeneratorTargets.h"
#include "OwnerOnlyFile.h"
#include "UserTextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

// A password and a note about it for a refused login. A password taken from ISC_PASSWORD never
// gets a note, so Caution stays empty there.
struct TPasswordRead {
    QString Password;
    QString Caution = {};
};

// A login refused for a password read as it was written is a puzzle unless
// the message says what the eye does not see in the file.
QString CautionAbout(const TUserText &read, const QString &password, const QString &fileName)
{
    // The encoding is checked first, so a file that is not UTF-8 and whose password also ends in a
    // space gets only the encoding note.
    if (read.Found == TTextEncoding::NotUtf8)
        return NotUtf8Explanation(FileNamed(fileName));
    // Only a carriage return is taken off the line, so a trailing space or tab stays in the
    // password. For example "secret \r\n" gives "secret ", which draws this note.
    if (!password.isEmpty() && password.back().isSpace())
        return QStringLiteral("La password letta da %1 finisce con uno spazio, che conta come "
                              "parte della password: se non lo è, toglierlo (il comando "
                              "\"echo password > file\" di cmd lo aggiunge).")
            .arg(QDir::toNativeSeparators(fileName));
    return {};
}

TPasswordRead PasswordIn(const QString &fileName)
{
    QFile file(fileName);
    // When the open fails, the message tells a missing file apart from one that exists but cannot
    // be opened.
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(fileName))
            throw TError(QStringLiteral("Il file %1 non esiste.").arg(fileName));
        throw TError(QStringLiteral("Impossibile leggere il file %1.").arg(fileName));
    }
    // The permissions are checked on the open file before any of its bytes are read.
    RequireOwnerOnly(file);
    const TUserText read = DecodeUserText(file.readAll());
    // A read error can show up only after readAll, so a partly read password is never used.
    if (file.error() != QFileDevice::NoError)
        throw TError(QStringLiteral("Impossibile leggere il file %1.").arg(fileName));
    // Only the first line counts. "pw\r\nnext" gives "pw\r", and the chop below makes it "pw". An
    // empty file gives an empty line, which is refused.
    QString line = read.Text.section(QLatin1Char('\n'), 0, 0);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty())
        throw TError(
            QStringLiteral("La prima riga del file %1 è vuota: deve contenere la password.")
                .arg(fileName));
    return {line, CautionAbout(read, line, fileName)};
}

QString Origin(bool userFromOption, bool passwordFromFile)
{
    if (userFromOption && passwordFromFile)
        return QStringLiteral("da --user e --password-file");
    if (userFromOption)
        return QStringLiteral("da --user e dalla variabile ISC_PASSWORD");
    if (passwordFromFile)
        return QStringLiteral("dalla variabile ISC_USER e da --password-file");
    return QStringLiteral("dalle variabili ISC_USER e ISC_PASSWORD");
}

} // namespace

TLogin LoginFrom(const std::optional<QString> &userName, const std::optional<QString> &passwordFile)
{
    // An explicit empty --user is an error here, rather than a silent fall back to ISC_USER.
    if (userName && userName->isEmpty())
        throw TError(QStringLiteral("--user vuole un nome utente."));
    const QString user = userName ? *userName : qEnvironmentVariable("ISC_USER");
    const TPasswordRead read = passwordFile ? PasswordIn(*passwordFile)
                                            : TPasswordRead{qEnvironmentVariable("ISC_PASSWORD")};
    const QString &password = read.Password;
    // PasswordIn never returns an empty password, and --user is never empty here. So the fixed
    // login is reached only when neither option is given and both variables are empty or unset.
    if (user.isEmpty() && password.isEmpty()) {
        TLogin fixed = ClinicLogin();
        fixed.Origin = QStringLiteral("accesso predefinito del programma");
        return fixed;
    }
    // A user with no password is refused, rather than tried against the server.
    if (password.isEmpty())
        throw TError(QStringLiteral("Manca la password per l'utente %1 (%2): indicarla con "
                                    "--password-file o con la variabile ISC_PASSWORD.")
                         .arg(user, userName ? QStringLiteral("da --user")
                                             : QStringLiteral("dalla variabile ISC_USER")));
    if (user.isEmpty())
        throw TError(QStringLiteral("C'è la password (%1) ma manca il nome utente: indicarlo "
                                    "con --user o con la variabile ISC_USER.")
                         .arg(passwordFile ? QStringLiteral("da --password-file")
                                           : QStringLiteral("dalla variabile ISC_PASSWORD")));
    // Origin is chosen from which options were given, not from what the variables held.
    return TLogin{user, password, Origin(userName.has_value(), passwordFile.has_value()),
                  read.Caution};
}
