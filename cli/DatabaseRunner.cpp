/*
 * Hands each database to whichever worker thread claims it next, by index under one mutex; the
 * worker runs a fresh task for it and files the report into that database's slot in Reports. The
 * calling thread sleeps on Changed and passes reports on strictly in list order, with progress
 * counts in between. Abort stamps AbortedAt, aborts every task registered in Running and stops
 * further claims. Once AbortedTaskWait has passed, any started database still without a report is
 * reported as interrupted, and End() keeps never-started databases out of delivery.
 */
#include "DatabaseRunner.h"

#include <QScopeGuard>

#include <exception>
#include <system_error>

TDatabaseRunner::TDatabaseRunner(TTaskMaker makeTask, int jobs)
    : MakeTask(std::move(makeTask)), Jobs(std::min(jobs, MaxJobs))
{
}

TDatabaseRunner::~TDatabaseRunner()
{
    // Threads are joined only here, so a worker still inside a task given up on keeps this
    // destructor waiting.
    for (std::thread &worker : Workers)
        worker.join();
}

void TDatabaseRunner::Run(const QStringList &databases,
                          const std::function<void(const TDatabaseReport &)> &onReport,
                          const std::function<void(int done)> &onProgress)
{
    const int count = static_cast<int>(databases.size());
    {
        const std::lock_guard lock(Lock);
        // One empty slot per database; a slot fills when its task ends and empties again when
        // delivered.
        Reports.assign(databases.size(), std::nullopt);
        NextDatabase = 0;
        Done = 0;
    }
    // With 3 databases and Jobs 8, only 3 threads start.
    StartWorkers(std::min(Jobs, count), databases);

    int delivered = 0;
    int doneShown = 0;
    for (bool finished = false; !finished;) {
        if (Workers.empty())
            RunNext(databases);
        std::vector<TDatabaseReport> ready;
        int done = 0;
        {
            std::unique_lock lock(Lock);
            const auto progress = [&] {
                // True when the done count moved since last shown, when nothing is left to
                // deliver, or when the next report in order is ready; the second test also keeps
                // Reports from being indexed past End().
                return Done != doneShown || delivered >= End(count) || Reports[delivered];
            };
            if (!Workers.empty() && !AbortedAt)
                Changed.wait(lock, [&] { return progress() || AbortedAt; });
            if (!Workers.empty() && AbortedAt)
                Changed.wait_until(lock, *AbortedAt + AbortedTaskWait, progress);
            // Taken under the lock, while the callbacks below run outside it so that onReport
            // never holds up a worker.
            ready = TakeReady(databases, delivered);
            done = Done;
            finished = delivered >= End(count);
        }
        for (const TDatabaseReport &report : ready)
            onReport(report);
        if (done != doneShown) {
            doneShown = done;
            // One call per turn with the latest count, so two databases ending together give a
            // single progress call.
            onProgress(done);
        }
    }
}

void TDatabaseRunner::Abort() noexcept
{
    const std::lock_guard lock(Lock);
    // Only the first abort sets the time, so repeated aborts never stretch the wait.
    if (!AbortedAt)
        AbortedAt = std::chrono::steady_clock::now();
    // A task made but not yet in Running is caught by the AbortedAt test in RunTask, taken under
    // this same lock.
    for (TDatabaseTask *task : Running)
        task->Abort();
    Changed.notify_all();
}

void TDatabaseRunner::StartWorkers(int wanted, const QStringList &databases)
{
    Workers.reserve(static_cast<size_t>(wanted));
    for (int job = 0; job < wanted; ++job) {
        try {
            Workers.emplace_back([this, &databases] { Work(databases); });
        } catch (const std::system_error &) {
            // The system has no room for another thread now; the databases
            // run on the threads that did start.
            return;
        }
    }
}

void TDatabaseRunner::Work(const QStringList &databases)
{
    while (RunNext(databases)) {
    }
}

// Runs the next database that no thread has taken yet, if there is one and
// no abort came.
bool TDatabaseRunner::RunNext(const QStringList &databases)
{
    int index = 0;
    {
        const std::lock_guard lock(Lock);
        if (AbortedAt || NextDatabase >= databases.size())
            return false;
        // Claiming the index under the lock gives each database to exactly one thread.
        index = NextDatabase++;
    }
    // Runs outside the lock so that other threads can claim databases and Abort() can reach this
    // task meanwhile.
    TDatabaseReport report = RunTask(databases[index]);
    const std::lock_guard lock(Lock);
    Reports[index] = std::move(report);
    ++Done;
    Changed.notify_all();
    return true;
}

TDatabaseReport TDatabaseRunner::RunTask(const QString &databaseName)
{
    try {
        const std::unique_ptr<TDatabaseTask> task = MakeTask();
        {
            const std::lock_guard lock(Lock);
            if (AbortedAt)
                task->Abort();
            // A task that started after the abort is aborted before its Run(), which then ends at
            // once.
            Running.insert(task.get());
        }
        // Declared after task, so this guard unregisters it before the unique_ptr destroys it:
        // Abort() never touches a destroyed task.
        const auto unregister = qScopeGuard([&] {
            const std::lock_guard lock(Lock);
            Running.erase(task.get());
        });
        return task->Run(databaseName);
    } catch (const std::exception &error) {
        // Nothing may leave a thread of its own; the database's report
        // carries it instead.
        return TDatabaseReport::Failed(databaseName, QString::fromStdString(error.what()));
    }
}

std::vector<TDatabaseReport> TDatabaseRunner::TakeReady(const QStringList &databases,
                                                        int &delivered)
{
    const bool givenUp =
        AbortedAt && std::chrono::steady_clock::now() >= *AbortedAt + AbortedTaskWait;
    std::vector<TDatabaseReport> ready;
    // From delivered on, in list order, up to the databases that started.
    for (; delivered < End(static_cast<int>(databases.size())); ++delivered) {
        if (Reports[delivered]) {
            ready.push_back(std::move(*Reports[delivered]));
            Reports[delivered].reset();
        } else if (givenUp) {
            // A started database still without a report once the wait ran out gets this one
            // instead; a report its task files later is never delivered, as delivered has moved
            // past it.
            ready.push_back(TDatabaseReport::Failed(
                databases[delivered],
                QStringLiteral("Interrotto prima che il database rispondesse.")));
            TasksLeftRunning = true;
        } else {
            // Stopping at the first gap is what keeps the reports in list order.
            break;
        }
    }
    return ready;
}

// After an abort, the databases that had started by then.
int TDatabaseRunner::End(int count) const
{
    // Of 10 databases with 4 claimed when the abort came, End() gives 4.
    return AbortedAt ? NextDatabase : count;
}
