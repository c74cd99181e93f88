#include "Attachment.h"

#include "ClientStatus.h"
#include "Error.h"
#include "FirebirdClient.h"
#include "SystemBytes.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <memory>

namespace
{

FirebirdClient::TParameterBlock ParameterBlock(const TLogin &login, const QString &authPlugin)
{
    TClientStatus status;
    FirebirdClient::TParameterBlock dpb = FirebirdClient::NewDatabaseParameterBlock();
    dpb->insertString(&status, isc_dpb_user_name, login.UserName.toUtf8().constData());
    dpb->insertString(&status, isc_dpb_password, login.Password.toUtf8().constData());
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    // The name and the strings above are UTF-8 whatever the locale; without
    // this the client would convert them from the locale's codeset.
    dpb->insertTag(&status, isc_dpb_utf8_filename);
    dpb->insertInt(&status, isc_dpb_connect_timeout, ConnectTimeoutSeconds);
    if (!authPlugin.isEmpty()) {
        QStringList plugins = AuthPluginNames();
        plugins.removeAll(authPlugin);
        plugins.prepend(authPlugin);
        dpb->insertString(&status, isc_dpb_auth_plugin_list,
                          plugins.join(QStringLiteral(", ")).toUtf8().constData());
    }
    return dpb;
}

// A server that accepted the connection but never answered: the client gives
// up at the connect timeout with a text ("connection rejected by remote
// interface") that blames the server for a refusal it never sent.
bool TimedOut(const TClientError &error, const QElapsedTimer &timer)
{
    constexpr qint64 toleranceMs = 500;
    return (error.Has(isc_connect_reject) || error.Has(isc_network_error)) &&
           timer.elapsed() >= qint64{ConnectTimeoutSeconds} * 1000 - toleranceMs;
}

bool IsDrivePath(const QString &databaseName)
{
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return driveLetter.match(databaseName).hasMatch();
}

bool IsShareOnNetwork(const QString &databaseName)
{
    return databaseName.startsWith(QLatin1String("\\\\"));
}

// The client reads everything before the first ":" of a name as a server's
// address, so a local file named "clinica 12:30.fdb" sends it to the network.
// A drive's colon is not such a one: the client opens C:\\... through the
// server on this computer.
bool LocalFileTakenForServer(const TClientError &error, const QString &databaseName)
{
    return error.Has(isc_network_error) && NamesDatabaseOnServer(databaseName) &&
           QFileInfo(databaseName).isFile();
}

// Windows' client, which has no engine of its own, opens a local path
// through the Firebird server of this computer, and says only that the
// local protocols found none.
bool NoLocalServer(const TClientError &error, const QString &databaseName)
{
    return error.Has(isc_network_error) && IsDrivePath(databaseName);
}

// The client converts every name through UTF-8, and so cannot pass on one
// whose bytes are not UTF-8.
bool NameNotUtf8(const TClientError &error, const QByteArray &nameBytes)
{
    return error.Has(isc_transliteration_failed) && !nameBytes.isValidUtf8();
}

TError AttachFailure(const TClientError &error, const QString &databaseName,
                     const QByteArray &nameBytes, const TLogin &login, const QElapsedTimer &timer)
{
    if (TimedOut(error, timer))
        return TError(QStringLiteral("Il server non ha risposto entro %1 secondi.\n%2")
                          .arg(ConnectTimeoutSeconds)
                          .arg(error.Message()));
    if (LocalFileTakenForServer(error, databaseName))
        return TError(error.Message() +
                      QStringLiteral("\nIl nome del file contiene \":\", che Firebird legge come "
                                     "l'indirizzo di un server: rinominare il file, o copiarlo, "
                                     "con un nome senza \":\"."));
    if (NoLocalServer(error, databaseName))
        return TError(error.Message() +
                      QStringLiteral("\nNessun server Firebird ha risposto su questo computer. "
                                     "Un percorso locale come %1 si apre tramite il server "
                                     "Firebird installato qui: controllare che sia installato "
                                     "e avviato (in Servizi di Windows, \"Firebird Server\"). "
                                     "Il nome del file non ha nulla che non va.")
                          .arg(databaseName));
    // Firebird opens no database on a shared folder: only the server of the
    // computer that holds the file opens it.
    if (IsShareOnNetwork(databaseName))
        return TError(error.Message() +
                      QStringLiteral("\nFirebird non apre un database in una cartella condivisa "
                                     "di rete (%1): indicarlo tramite il server Firebird del "
                                     "computer che lo ospita, come server:percorso sul suo "
                                     "disco (ad esempio server:C:\\Clinica\\clinica.fdb).")
                          .arg(databaseName));
    if (NameNotUtf8(error, nameBytes))
        return TError(error.Message() +
                      QStringLiteral("\nIl nome contiene caratteri che non sono in UTF-8 (mostrati "
                                     "come \uFFFD), e Firebird apre solo nomi in UTF-8: rinominare "
                                     "il file, o copiarlo, con un nome in UTF-8."));
    // The engine's own words name neither the other program nor the way out.
    if (error.Has(isc_already_opened))
        return TError(
            error.Message() +
            QStringLiteral("\nUn altro programma ha aperto il file con un motore Firebird "
                           "proprio: chiuderlo, oppure aprire il database tramite il "
                           "server che lo serve (host:percorso)."));
    if (error.Has(isc_login) && !login.Origin.isEmpty())
        return TError(error.Message() +
                      QStringLiteral("\nAccesso tentato come utente %1 (%2).")
                          .arg(login.UserName, login.Origin) +
                      (login.Caution.isEmpty() ? QString() : u'\n' + login.Caution));
    return error;
}

TDatabaseVersion VersionOf(Firebird::IAttachment *attachment)
{
    const std::array<unsigned char, 2> items = {isc_info_db_sql_dialect, isc_info_ods_version};
    std::array<unsigned char, 32> answer{};
    TClientStatus status;
    attachment->getInfo(&status, items.size(), items.data(), answer.size(), answer.data());
    // Each answer is the item, a two-byte length, then the value; all
    // little-endian.
    TDatabaseVersion version;
    for (std::size_t at = 0; at + 3 < answer.size() && answer[at] != isc_info_end;) {
        const unsigned length = answer[at + 1] | (answer[at + 2] << 8U);
        const unsigned char *value = answer.data() + at + 3;
        if (at + 3 + length > answer.size())
            break;
        if (answer[at] == isc_info_db_sql_dialect && length >= 1)
            version.Dialect = value[0];
        else if (answer[at] == isc_info_ods_version && length >= 1)
            version.OdsMajor = value[0] | (length > 1 ? value[1] << 8U : 0U);
        at += 3 + length;
    }
    return version;
}

} // namespace

const QStringList &AuthPluginNames()
{
    static const QStringList names{QStringLiteral("Srp"), QStringLiteral("Srp256"),
                                   QStringLiteral("Legacy_Auth")};
    return names;
}

QString TypedDatabaseName(const QString &text)
{
    const QString name = text.trimmed();
    const bool quoted =
        name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'));
    return quoted ? name.sliced(1, name.size() - 2).trimmed() : name;
}

void RequireDatabaseName(const QString &databaseName)
{
    if (databaseName.isEmpty())
        throw TError(QStringLiteral("Scegliere un file"));
    if (databaseName.contains(QChar::Null))
        throw TError(QStringLiteral("Il percorso del file contiene un carattere nullo"));
}

bool NamesDatabaseOnServer(const QString &databaseName)
{
    return databaseName.contains(QLatin1Char(':')) && !IsDrivePath(databaseName);
}

TAttachment::TAttachment(const QString &databaseName, const TLogin &login,
                         std::optional<TDatabaseVersion> knownVersion,
                         const QString &knownAuthPlugin)
    : User(login.UserName)
{
    const auto dpb = ParameterBlock(login, knownAuthPlugin);
    const QByteArray nameBytes = ToSystemBytes(databaseName);
    TClientStatus status;
    QElapsedTimer timer;
    timer.start();
    try {
        Attachment = FirebirdClient::Master()->getDispatcher()->attachDatabase(
            &status, nameBytes.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
    } catch (const TClientError &error) {
        throw AttachFailure(error, databaseName, nameBytes, login, timer);
    }
    try {
        Version = knownVersion ? *knownVersion : VersionOf(Attachment);
    } catch (...) {
        Attachment->release();
        throw;
    }
    // A reference of this object's own: a successful detach releases the
    // client's, and Abort() may still reach the handle during and after it.
    Attachment->addRef();
}

TAttachment::~TAttachment()
{
    if (!Detached) {
        try {
            Detach();
        } catch (const TError &) {
            // What the client keeps for an attachment that it could not detach.
            Attachment->release();
        }
    }
    Attachment->release();
}

void TAttachment::Detach()
{
    TClientStatus status;
    Attachment->detach(&status);
    Detached = true;
}

void TAttachment::Abort() noexcept
{
    try {
        TClientStatus status;
        Attachment->cancelOperation(&status, fb_cancel_abort);
    } catch (const TError &) {
        // Nothing left to abort: the attachment has already ended.
    }
}

bool TAttachment::Alive() const noexcept
{
    try {
        TClientStatus status;
        Attachment->ping(&status);
        return true;
    } catch (const TError &) {
        return false;
    }
}
