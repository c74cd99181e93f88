#pragma once

#include "FixtureDatabase.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

// One of the private loopback servers that the test suite starts around a
// test program (setgenerator_add_server), found through the environment
// variable that names its folder.
class TTestServer
{
public:
    TTestServer(QString label, const char *folderVariable,
                QString password = QStringLiteral("vobrexilt"));
    // Removes the databases that NewDatabase created.
    ~TTestServer();
    TTestServer(const TTestServer &) = delete;
    TTestServer &operator=(const TTestServer &) = delete;

    bool IsRunning() const { return !Port.isEmpty(); }
    int PortNumber() const { return Port.toInt(); }
    // "host/port:path" for a path as the server sees it.
    QString DatabaseName(const QString &path) const;
    // A new database of the schema, created through the server, since a
    // Firebird 4 server cannot open what embedded Firebird 3 creates; returns
    // its name for the client.
    QString NewDatabase(const TFixtureSchema &schema);

    const QString Label; // "fb3", "fb4": what the rows of the tests' tables are named after
    const QString Password;

private:
    QString Folder;
    QString Port;
    QStringList Created;
};

// What keeps a test program whose cases run on servers from running: the
// first of servers that is not running, named; empty when all of them run.
QString ServersNotRunning(std::initializer_list<const TTestServer *> servers);
