#pragma once

#include <QString>

#include <array>
#include <functional>

// The calls that resetting one table makes to the database, in order.
enum class TStep {
    Attach, // on a server: TCP handshake, login and attach
    DialectInfo,
    TransactionStart,
    ColumnTypes,
    Reservation,
    Read, // the generator and the table's largest key

    GeneratorMove,
    TransactionEnd,
    Detach,
};
constexpr int StepCount = static_cast<int>(TStep::Detach) + 1;

const char *StepName(TStep step);

using TStepFigures = std::array<double, StepCount>;

// What a step cost: how much a measure (round trips, milliseconds) has grown
// since the last call.
using TStepMeter = std::function<double()>;

// Replays the program's calls for each of the seven tables one by one, as a
// reset of each makes them, and returns what each step cost over all seven.
// Each generator is moved up to rows, as the reset would.
TStepFigures ReplaySteps(const QString &databaseName, int rows, const TStepMeter &meter);
