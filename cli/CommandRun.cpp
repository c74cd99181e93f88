#include "CommandRun.h"

#include "DatabaseTasks.h"
#include "Error.h"
#include "ExitStatus.h"
#include "FirebirdClient.h"
#include "JsonReport.h"
#include "Output.h"
#include "ProcessEnd.h"
#include "Progress.h"
#include "RunSummary.h"
#include "TerminationSignals.h"
#include "TextReport.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace
{

TTaskMaker TaskMaker(const TCommandLine &commandLine)
{
    const TLogin &login = commandLine.Login;
    switch (commandLine.Command) {
    case TCommand::Links:
        return [&login] { return std::make_unique<TLinksTask>(login); };
    case TCommand::Check:
        return [&login, all = commandLine.AllLinks] {
            return std::make_unique<TCheckTask>(login, all);
        };
    case TCommand::Reset:
        break;
    }
    if (commandLine.AllLinks)
        return [&login, ahead = commandLine.Ahead] {
            return std::make_unique<TResetTask>(ahead, login);
        };
    return [&targets = commandLine.Targets, &login = commandLine.Login] {
        return std::make_unique<TResetTask>(targets, login);
    };
}

std::unique_ptr<TReportWriter> ReportWriter(const TCommandLine &commandLine)
{
    if (commandLine.Json)
        return std::make_unique<TJsonReport>(commandLine.Command);
    return std::make_unique<TTextReport>(commandLine.Command);
}

// No database has started, and none may: the report has nothing to tell
// but the interruption.
[[noreturn]] void EndInterruptedBeforeStart(const TCommandLine &commandLine)
{
    ReportWriter(commandLine)->Finish(true);
    // The thread that read the lists may still wait inside the read, where
    // the program's end must not destroy what it uses.
    EndProcessNow(StatusAfterClosingOutput(128 + TerminationSignal()));
}

} // namespace

int RunCommand(const TCommandLine &commandLine)
{
    if (commandLine.InterruptedBeforeStart)
        EndInterruptedBeforeStart(commandLine);
    try {
        FirebirdClient::Master();
    } catch (const TError &error) {
        WriteError(
            QStringLiteral("%1: %2\n").arg(QCoreApplication::applicationName(), error.Message()));
        return ExitFailure;
    }

    const std::unique_ptr<TReportWriter> writer = ReportWriter(commandLine);
    TRunSummary summary(commandLine.Command);
    TProgress progress(static_cast<int>(commandLine.Databases.size()));
    TDatabaseRunner runner(TaskMaker(commandLine), commandLine.Jobs);
    // Kept until the report is written whole: without it, a signal would end
    // the program at once, with the end of the report missing.
    SetTerminationHandler([&runner] { runner.Abort(); });
    const auto clearHandler = qScopeGuard([] { SetTerminationHandler({}); });
    runner.Run(
        commandLine.Databases,
        [&](const TDatabaseReport &report) {
            summary.Add(report);
            progress.WriteAbove([&] { writer->Add(report); });
        },
        [&](int done) { progress.Show(done); });
    const int signalNumber = TerminationSignal();
    writer->Finish(signalNumber != 0);
    progress.Finish(summary.Line());
    const int status =
        StatusAfterClosingOutput(signalNumber != 0 ? 128 + signalNumber : summary.ExitStatus());
    // The thread of an attach that waits for a server's first answer is
    // still inside the database client, which must not be unloaded under it.
    if (runner.LeftTasksRunning())
        EndProcessNow(status);
    return EndOfProgram(status);
}
