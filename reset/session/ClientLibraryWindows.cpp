#include "ClientLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStringList>

namespace
{

// The folder of the Firebird server installed on this machine, as its
// installer records it, or an empty string.
QString InstalledFirebirdFolder()
{
    const QSettings instances(
        QStringLiteral(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Firebird Project\Firebird Server\Instances)"),
        QSettings::NativeFormat);
    return instances.value(QStringLiteral("DefaultInstance")).toString();
}

// The client that comes with the program, beside its executable, first;
// then the installed server's own; then whatever the system's search finds
// under the name of the older InterBase-compatible client.
QStringList Candidates()
{
    QStringList candidates{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fbclient.dll"))};
    if (const QString installed = InstalledFirebirdFolder(); !installed.isEmpty())
        candidates << QDir(installed).filePath(QStringLiteral("fbclient.dll"));
    candidates << QStringLiteral("gds32.dll");
    return candidates;
}

} // namespace

bool LoadClientLibrary(QLibrary &library)
{
    for (const QString &candidate : Candidates()) {
        library.setFileName(candidate);
        if (library.load())
            return true;
    }
    return false;
}

QString ClientLibraryName()
{
    return QStringLiteral("fbclient.dll");
}
