#pragma once

#include "DatabaseReport.h"

#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

// The work on one database, with a connection of its own.
class TDatabaseTask
{
public:
    virtual ~TDatabaseTask() = default;
    // Reports every failure in the report it returns.
    virtual TDatabaseReport Run(const QString &databaseName) = 0;
    // Callable from any thread: ends Run() early, and makes a later Run()
    // end at once.
    virtual void Abort() noexcept = 0;
};

using TTaskMaker = std::function<std::unique_ptr<TDatabaseTask>()>;

// Runs a task for each database, up to Jobs of them at once, each on a
// thread of its own, so that one database that fails or waits holds up no
// other.
class TDatabaseRunner
{
public:
    TDatabaseRunner(TTaskMaker makeTask, int jobs);

    // Blocks until every database is done. On the calling thread, it hands
    // each report to onReport in the order of the databases, as soon as that
    // report and all before it are done, and tells onProgress how many are
    // done whenever that number grows.
    void Run(const QStringList &databases,
             const std::function<void(const TDatabaseReport &)> &onReport,
             const std::function<void(int done)> &onProgress);

    // Callable from any thread: aborts the running tasks, and every later
    // one ends at once.
    void Abort() noexcept;

private:
    void Work(const QStringList &databases);
    TDatabaseReport RunTask(const QString &databaseName);

    const TTaskMaker MakeTask;
    const int Jobs;

    std::mutex Lock; // guards everything below
    std::condition_variable Changed;
    int NextDatabase = 0;
    int Done = 0;
    std::vector<std::optional<TDatabaseReport>> Reports;
    std::set<TDatabaseTask *> Running;
    bool Aborted = false;
};
