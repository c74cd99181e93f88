#pragma once

#include "DatabaseRunner.h"
#include "GeneratorCheck.h"
#include "GeneratorReset.h"

#include <atomic>
#include <optional>

// Reads all seven targets of a database without writing anything.
class TCheckTask : public TDatabaseTask
{
public:
    TDatabaseReport Run(const QString &databaseName) override;
    void Abort() noexcept override { Check.Abort(); }

private:
    TGeneratorCheck Check;
};

// Resets the generators of a database with the window's own calls, and reads
// them before and after.
class TResetTask : public TDatabaseTask
{
public:
    // Without a target index it resets all seven, as "Avvia Tutti" does.
    explicit TResetTask(std::optional<int> targetIndex) : TargetIndex(targetIndex) {}
    TDatabaseReport Run(const QString &databaseName) override;
    void Abort() noexcept override;

private:
    void Reset(const QString &databaseName);

    const std::optional<int> TargetIndex;
    TGeneratorCheck BeforeCheck;
    TGeneratorReset GeneratorReset;
    // Not aborted with the others: after an interruption the report still
    // shows which targets the reset did. The program's grace period after
    // the signal bounds this read.
    TGeneratorCheck AfterCheck;
    std::atomic<bool> Aborted = false;
};
