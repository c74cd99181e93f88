#pragma once

#include "DatabaseRunner.h"
#include "GeneratorCheck.h"
#include "GeneratorReset.h"
#include "GeneratorTargets.h"

// Reads all seven targets of a database without writing anything.
class TCheckTask : public TDatabaseTask
{
public:
    explicit TCheckTask(const TLogin &login) : Check(login) {}
    TDatabaseReport Run(const QString &databaseName) override;
    void Abort() noexcept override { Check.Abort(); }

private:
    TGeneratorCheck Check;
};

// Resets the generators of a database on one attachment, in the order of
// the targets given; the first error ends the run.
class TResetTask : public TDatabaseTask
{
public:
    TResetTask(QList<TGeneratorTarget> targets, const TLogin &login)
        : Targets(std::move(targets)), GeneratorReset(login)
    {
    }
    TDatabaseReport Run(const QString &databaseName) override;
    void Abort() noexcept override { GeneratorReset.Abort(); }

private:
    const QList<TGeneratorTarget> Targets;
    TGeneratorReset GeneratorReset;
};
