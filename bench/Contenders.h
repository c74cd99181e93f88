#pragma once

#include "GeneratorTargets.h"

#include <QString>
#include <QTemporaryFile>

#include <array>

// The least that resetting all seven generators costs with the program's own
// client code and guard: one attachment, one transaction of the reset's kind,
// and the program's seven reads, value checks and writes.
void RunFloor(const QString &databaseName);

// What a database administrator would do by hand: isql-fb, fed the same seven
// reads and seven generator writes from a script, timed as a whole process.
// The values written are the ones the administrator would have read.
class TIsqlPeer
{
public:
    TIsqlPeer(const QString &databaseName, int rows);

    void Run();

private:
    QTemporaryFile Script;
};

// Sets every generator back to 0, behind the data, and returns the values it
// found there, so that the run before can be checked.
std::array<qint64, GeneratorTargetCount> RewindGenerators(const QString &databaseName);

// Raises std::runtime_error unless every generator stands at rows, as a run
// that did the whole job leaves them; then sets them back to 0.
void CheckAndRewind(const QString &databaseName, int rows);
