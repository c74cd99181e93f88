#pragma once

#include "DatabaseRunner.h"
#include "GeneratorCheck.h"
#include "GeneratorReset.h"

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

// Resets the generators of a database on one attachment.
class TResetTask : public TDatabaseTask
{
public:
    // Without a target index it resets all seven, as "Avvia Tutti" does.
    explicit TResetTask(std::optional<int> targetIndex) : TargetIndex(targetIndex) {}
    TDatabaseReport Run(const QString &databaseName) override;
    void Abort() noexcept override;

private:
    const std::optional<int> TargetIndex;
    TGeneratorReset GeneratorReset;
};
