#pragma once

#include <QString>

#include <array>

class TLinkProxy;

// The calls to the server that resetting one table makes, in order.
enum class TStep {
    Attach, // TCP handshake, login and attach
    DialectInfo,
    TransactionStart,
    Prepare,
    Execute,
    StatementFree,
    SetGenerator,
    Commit,
    Detach,
};
constexpr int StepCount = static_cast<int>(TStep::Detach) + 1;

const char *StepName(TStep step);

// Round trips of each step over all seven tables, counted on the proxy while
// the program's calls for each table are replayed one by one; and, beside
// them, the round trips of the program's own single resets and of an idle
// attachment such as a full run keeps beside a local file.
struct TStepCounts {
    std::array<qint64, StepCount> Steps{};
    qint64 ResetGenerator = 0; // seven single resets
    qint64 IdleAttachment = 0; // one attach, dialect info and detach
};

// databaseName reaches the server through proxy; rows is written to each
// generator, as the reset would.
TStepCounts CountSteps(const QString &databaseName, const TLinkProxy &proxy, int rows);
