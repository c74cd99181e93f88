/*
 * Finds a private test server through a folder named by an environment variable, reading its port
 * from the folder's "port" file; an empty port means it is not running. NewDatabase creates
 * numbered databases through the server, and the destructor deletes every one it recorded.
 */
#include "TestServer.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <utility>

TTestServer::TTestServer(QString label, const char *folderVariable, QString password)
    : Label(std::move(label)), Password(std::move(password)),
      Folder(qEnvironmentVariable(folderVariable))
{
    QFile portFile(Folder + QStringLiteral("/port"));
    // If the variable is unset, Folder is empty, no file is read and Port stays empty.
    if (!Folder.isEmpty() && portFile.open(QIODevice::ReadOnly))
        Port = QString::fromLatin1(portFile.readAll().trimmed());
}

TTestServer::~TTestServer()
{
    for (const QString &path : std::as_const(Created))
        QFile::remove(path);
}

QString TTestServer::DatabaseName(const QString &path) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(Port, path);
}

QString TTestServer::NewDatabase(const TFixtureSchema &schema)
{
    // The server's own folder, which a Firebird 4 server sees at the same path.
    const QString path = QStringLiteral("%1/databases/%2-%3.fdb")
                             .arg(Folder)
                             .arg(QCoreApplication::applicationPid())
                             .arg(Created.size() + 1);
    // The path is recorded before creation, so it is removed even if CreateFixtureDatabase throws;
    // the process id keeps names distinct between test programs, so the first database of process
    // 4321 is databases/4321-1.fdb.
    Created << path;
    CreateFixtureDatabase(DatabaseName(path), schema, Password);
    return DatabaseName(path);
}

QString ServersNotRunning(std::initializer_list<const TTestServer *> servers)
{
    // Servers are checked in the order given, and only the first stopped one is named.
    const auto stopped =
        std::find_if(servers.begin(), servers.end(),
                     [](const TTestServer *server) { return !server->IsRunning(); });
    if (stopped == servers.end())
        return {};
    return QStringLiteral("the %1 test server is not running").arg((*stopped)->Label);
}
