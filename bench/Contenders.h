#pragma once

#include "GeneratorTargets.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryFile>

#include <array>

// The least that resetting all seven generators can cost through Qt's driver
// on this machine: the same seven reads and seven writes as the program, over
// one attachment and one transaction.
class TFloorReset
{
public:
    TFloorReset();
    ~TFloorReset();
    TFloorReset(const TFloorReset &) = delete;
    TFloorReset &operator=(const TFloorReset &) = delete;

    void Run(const QString &path);

private:
    const QString ConnectionName;
    QSqlDatabase Database;
};

// What a database administrator would do by hand: isql-fb, fed the same seven
// reads and seven generator writes from a script, timed as a whole process.
// The values written are the ones the administrator would have read.
class TIsqlPeer
{
public:
    TIsqlPeer(const QString &path, int rows);

    void Run();

private:
    QTemporaryFile Script;
};

// Sets every generator back to 0, behind the data, and returns the values it
// found there, so that the run before can be checked.
std::array<qint64, GeneratorTargetCount> RewindGenerators(const QString &path);
