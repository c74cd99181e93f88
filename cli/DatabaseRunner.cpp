#include "DatabaseRunner.h"

#include <QScopeGuard>

#include <exception>
#include <thread>

TDatabaseRunner::TDatabaseRunner(TTaskMaker makeTask, int jobs)
    : MakeTask(std::move(makeTask)), Jobs(jobs)
{
}

void TDatabaseRunner::Run(const QStringList &databases,
                          const std::function<void(const TDatabaseReport &)> &onReport,
                          const std::function<void(int done)> &onProgress)
{
    const int count = static_cast<int>(databases.size());
    {
        const std::lock_guard lock(Lock);
        Reports.assign(databases.size(), std::nullopt);
        NextDatabase = 0;
        Done = 0;
    }
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<size_t>(std::min(Jobs, count)));
    for (int job = 0; job < std::min(Jobs, count); ++job)
        workers.emplace_back([this, &databases] { Work(databases); });

    int delivered = 0;
    int doneShown = 0;
    while (delivered < count) {
        std::vector<TDatabaseReport> ready;
        int done = 0;
        {
            std::unique_lock lock(Lock);
            Changed.wait(lock, [&] { return Done != doneShown || Reports[delivered]; });
            for (; delivered < count && Reports[delivered]; ++delivered) {
                ready.push_back(std::move(*Reports[delivered]));
                Reports[delivered].reset();
            }
            done = Done;
        }
        for (const TDatabaseReport &report : ready)
            onReport(report);
        if (done != doneShown) {
            doneShown = done;
            onProgress(done);
        }
    }
}

void TDatabaseRunner::Abort() noexcept
{
    const std::lock_guard lock(Lock);
    Aborted = true;
    for (TDatabaseTask *task : Running)
        task->Abort();
}

void TDatabaseRunner::Work(const QStringList &databases)
{
    for (;;) {
        int index = 0;
        {
            const std::lock_guard lock(Lock);
            if (NextDatabase >= databases.size())
                return;
            index = NextDatabase++;
        }
        TDatabaseReport report = RunTask(databases[index]);
        const std::lock_guard lock(Lock);
        Reports[index] = std::move(report);
        ++Done;
        Changed.notify_all();
    }
}

TDatabaseReport TDatabaseRunner::RunTask(const QString &databaseName)
{
    try {
        const std::unique_ptr<TDatabaseTask> task = MakeTask();
        {
            const std::lock_guard lock(Lock);
            if (Aborted)
                task->Abort();
            Running.insert(task.get());
        }
        const auto unregister = qScopeGuard([&] {
            const std::lock_guard lock(Lock);
            Running.erase(task.get());
        });
        return task->Run(databaseName);
    } catch (const std::exception &error) {
        // Nothing may leave a thread of its own; the database's report
        // carries it instead.
        return {databaseName, QString::fromStdString(error.what()), {}};
    }
}
