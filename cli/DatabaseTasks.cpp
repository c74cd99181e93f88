#include "DatabaseTasks.h"

#include "Error.h"

namespace
{

QList<int> AllTargets()
{
    QList<int> indexes;
    for (int index = 0; index < GeneratorTargetCount; ++index)
        indexes << index;
    return indexes;
}

// One line for each target that could not be read, led by its caption.
QString TargetErrors(const QList<TGeneratorState> &states)
{
    QStringList errors;
    for (const TGeneratorState &state : states)
        if (!state.Error.isEmpty())
            errors << GeneratorTargets[state.Index].Caption + QStringLiteral(": ") + state.Error;
    return errors.join(QLatin1Char('\n'));
}

} // namespace

TDatabaseReport TCheckTask::Run(const QString &databaseName)
{
    TDatabaseReport report{databaseName, {}, {}};
    try {
        const QList<TGeneratorState> states = Check.CheckGenerators(databaseName, AllTargets());
        for (const TGeneratorState &state : states)
            report.Targets << TTargetReport{state, std::nullopt};
        report.Error = TargetErrors(states);
    } catch (const TError &error) {
        report.Error = error.Message();
    }
    return report;
}

void TResetTask::Abort() noexcept
{
    Aborted = true;
    BeforeCheck.Abort();
    GeneratorReset.Abort();
}

// The values before and after come from reads of their own, each in one
// read-only transaction, around the reset's unchanged run.
TDatabaseReport TResetTask::Run(const QString &databaseName)
{
    TDatabaseReport report{databaseName, {}, {}};
    const QList<int> targets = TargetIndex ? QList<int>{*TargetIndex} : AllTargets();
    QList<TGeneratorState> before;
    try {
        before = BeforeCheck.CheckGenerators(databaseName, targets);
    } catch (const TError &error) {
        // The reset would attach the same way, and fail the same way.
        report.Error = Aborted ? QStringLiteral("Reimpostazione interrotta") : error.Message();
        return report;
    }
    try {
        Reset(databaseName);
    } catch (const TError &error) {
        report.Error = error.Message();
    }
    QList<TGeneratorState> after;
    try {
        after = AfterCheck.ReadGeneratorValues(databaseName, targets);
    } catch (const TError &error) {
        if (report.Error.isEmpty())
            report.Error = error.Message();
    }
    for (qsizetype position = 0; position < before.size(); ++position)
        report.Targets << TTargetReport{
            before[position], position < after.size() ? after[position].Value : std::nullopt};
    return report;
}

void TResetTask::Reset(const QString &databaseName)
{
    if (TargetIndex)
        GeneratorReset.ResetGenerator(databaseName, *TargetIndex);
    else
        GeneratorReset.ResetAllGenerators(databaseName);
}
