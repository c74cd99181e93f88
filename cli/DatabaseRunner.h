#pragma once

#include "DatabaseReport.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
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
    // More threads than this gain nothing on a few cores, and each database
    // open in the embedded engine holds memory of its own.
    static constexpr int MaxJobs = 64;

    // At most MaxJobs threads, and no more than there are databases. When
    // the system refuses a thread, the databases run on those that started,
    // or on the calling thread when none did.
    TDatabaseRunner(TTaskMaker makeTask, int jobs);
    // Waits for the threads; see LeftTasksRunning().
    ~TDatabaseRunner();
    TDatabaseRunner(const TDatabaseRunner &) = delete;
    TDatabaseRunner &operator=(const TDatabaseRunner &) = delete;

    // Blocks until every database is done. On the calling thread, it hands
    // each report to onReport in the order of the databases, as soon as that
    // report and all before it are done, and tells onProgress how many are
    // done whenever that number grows. After an abort no further database
    // starts, and those never started get no report.
    void Run(const QStringList &databases,
             const std::function<void(const TDatabaseReport &)> &onReport,
             const std::function<void(int done)> &onProgress);

    // Callable from any thread: aborts the running tasks. Run() waits for
    // them up to AbortedTaskWait, and reports any still running then as
    // interrupted.
    void Abort() noexcept;

    // Whether tasks are still running after Run() gave up on them: the
    // program must then end without waiting for them, and without running
    // anything that the database client would take part in.
    bool LeftTasksRunning() const { return TasksLeftRunning; }

private:
    // An aborted task ends at once, unless it is still attaching to a
    // server that does not answer. This leaves the program time to write
    // its report before the grace period after a signal runs out.
    static constexpr std::chrono::milliseconds AbortedTaskWait{2000};

    void StartWorkers(int wanted, const QStringList &databases);
    void Work(const QStringList &databases);
    bool RunNext(const QStringList &databases);
    TDatabaseReport RunTask(const QString &databaseName);
    // Under Lock: the reports from delivered on that are ready, in order.
    std::vector<TDatabaseReport> TakeReady(const QStringList &databases, int &delivered);
    int End(int count) const;

    const TTaskMaker MakeTask;
    const int Jobs;
    std::vector<std::thread> Workers;
    bool TasksLeftRunning = false;

    std::mutex Lock; // guards everything below
    std::condition_variable Changed;
    int NextDatabase = 0;
    int Done = 0;
    std::vector<std::optional<TDatabaseReport>> Reports;
    std::set<TDatabaseTask *> Running;
    std::optional<std::chrono::steady_clock::time_point> AbortedAt;
};
