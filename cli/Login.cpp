#include "Login.h"

#include "Error.h"
#include "GeneratorTargets.h"
#include "OwnerOnlyFile.h"

#include <QFile>
#include <QFileInfo>

namespace
{

QString PasswordIn(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(fileName))
            throw TError(QStringLiteral("Il file %1 non esiste.").arg(fileName));
        throw TError(QStringLiteral("Impossibile leggere il file %1.").arg(fileName));
    }
    RequireOwnerOnly(file);
    QString line = QString::fromUtf8(file.readLine());
    if (file.error() != QFileDevice::NoError)
        throw TError(QStringLiteral("Impossibile leggere il file %1.").arg(fileName));
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty())
        throw TError(
            QStringLiteral("La prima riga del file %1 è vuota: deve contenere la password.")
                .arg(fileName));
    return line;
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
    if (userName && userName->isEmpty())
        throw TError(QStringLiteral("--user vuole un nome utente."));
    const QString user = userName ? *userName : qEnvironmentVariable("ISC_USER");
    const QString password =
        passwordFile ? PasswordIn(*passwordFile) : qEnvironmentVariable("ISC_PASSWORD");
    if (user.isEmpty() && password.isEmpty()) {
        TLogin fixed = ClinicLogin();
        fixed.Origin = QStringLiteral("accesso predefinito del programma");
        return fixed;
    }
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
    return TLogin{user, password, Origin(userName.has_value(), passwordFile.has_value())};
}
