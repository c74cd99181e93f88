#include "EngineWarmUp.h"

#include "ClientStatus.h"
#include "FirebirdClient.h"

#include <QDir>
#include <QTemporaryDir>

namespace
{

void CreateAndDropScratchDatabase(const QString &path)
{
    Firebird::IMaster *master = FirebirdClient::Master();
    TClientStatus status;
    const FirebirdClient::TParameterBlock dpb = FirebirdClient::NewDatabaseParameterBlock();
    // The character set and the name's coding that the resets attach with,
    // so that the engine starts the conversions they will use.
    dpb->insertString(&status, isc_dpb_user_name, "sysdba");
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    dpb->insertTag(&status, isc_dpb_utf8_filename);
    // The file lives for a moment: the smallest pages, and no waiting for the
    // disk.
    dpb->insertInt(&status, isc_dpb_page_size, 4096);
    dpb->insertInt(&status, isc_dpb_force_write, 0);
    const QByteArray name = QDir::toNativeSeparators(path).toUtf8();
    Firebird::IAttachment *scratch = master->getDispatcher()->createDatabase(
        &status, name.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
    try {
        scratch->dropDatabase(&status);
    } catch (const TError &) {
        scratch->release();
        throw;
    }
}

} // namespace

void WarmUpEmbeddedEngine() noexcept
{
    try {
        const QTemporaryDir folder;
        if (folder.isValid())
            CreateAndDropScratchDatabase(folder.filePath(QStringLiteral("warm-up.fdb")));
    } catch (...) {
        // The reset meets the same cause, if it lasts, and reports it.
    }
}
