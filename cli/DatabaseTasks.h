#pragma once

#include "DatabaseRunner.h"
#include "GeneratorCheck.h"
#include "GeneratorReset.h"
#include "GeneratorTargets.h"

// Lists the links the catalogue of a database shows.
class TLinksTask : public TDatabaseTask
{
public:
    explicit TLinksTask(const TLogin &login) : Check(login) {}
    TDatabaseReport Run(const QString &databaseName) override;
    void Abort() noexcept override { Check.Abort(); }

private:
    TGeneratorCheck Check;
};

// Reads all seven targets of a database without writing anything.
class TCheckTask : public TDatabaseTask
{
public:
    // With allLinks, the links the catalogue shows instead of the seven.
    TCheckTask(const TLogin &login, bool allLinks) : AllLinks(allLinks), Check(login) {}
    TDatabaseReport Run(const QString &databaseName) override;
    void Abort() noexcept override { Check.Abort(); }

private:
    const bool AllLinks;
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
    // The links the catalogue shows instead of targets.
    TResetTask(TAheadGenerator ahead, const TLogin &login) : Ahead(ahead), GeneratorReset(login) {}
    TDatabaseReport Run(const QString &databaseName) override;
    void Abort() noexcept override { GeneratorReset.Abort(); }

private:
    const QList<TGeneratorTarget> Targets;
    const std::optional<TAheadGenerator> Ahead;
    TGeneratorReset GeneratorReset;
};
