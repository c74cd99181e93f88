/*
 * Rewrites a generator permission error into an instruction that names the grant to give. Every
 * other error keeps the client's own message.
 */
#include "LinkErrorText.h"

#include "ClientStatus.h"

QString LinkErrorText(const TError &error, const TGeneratorLink &link, const QString &userName)
{
    const auto *client = dynamic_cast<const TClientError *>(&error);
    QString message = error.Message();
    // Only a client error carrying isc_no_priv whose text mentions USAGE is rewritten; any other
    // error comes back unchanged.
    if (!client || !client->Has(isc_no_priv) || !message.contains(QLatin1String("USAGE")))
        return message;
    // The GRANT quotes the catalogue form and doubles each double quote, so the clinic's
    // cod_an_gen is written "COD_AN_GEN". The original message follows after a line break.
    const QString generator = CatalogueName(link, link.GeneratorName);
    return QStringLiteral("L'utente %1 non ha il permesso di usare il generatore %2, che dà le "
                          "chiavi alla colonna %3.%4: il generatore non è stato letto né "
                          "modificato. Concederlo con GRANT USAGE ON SEQUENCE \"%5\" TO USER %1 "
                          "(come SYSDBA o come proprietario del database), oppure usare un "
                          "utente che lo abbia, e riprovare.\n%6")
        .arg(userName.toUpper(), link.GeneratorName, link.TableName, link.KeyColumn,
             QString(generator).replace(QLatin1Char('"'), QStringLiteral("\"\"")), message);
}
