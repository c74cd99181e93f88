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
    GeneratorReset.Abort();
}

TDatabaseReport TResetTask::Run(const QString &databaseName)
{
    TDatabaseReport report{databaseName, {}, {}};
    const QList<int> targets = TargetIndex ? QList<int>{*TargetIndex} : AllTargets();
    try {
        const TResetReport reset = GeneratorReset.ResetOnOneAttachment(databaseName, targets);
        for (qsizetype position = 0; position < reset.Found.size(); ++position) {
            TGeneratorState state = reset.Found[position];
            std::optional<qint64> after;
            if (position < reset.Outcomes.size()) {
                const TTargetOutcome &outcome = reset.Outcomes[position];
                state.Value = outcome.Before ? outcome.Before : state.Value;
                state.Maximum = outcome.Maximum;
                if (outcome.Committed)
                    after = outcome.Maximum;
                if (report.Error.isEmpty() && !outcome.Error.isEmpty())
                    report.Error = outcome.Error;
            }
            report.Targets << TTargetReport{state, after};
        }
    } catch (const TError &error) {
        report.Error = error.Message();
    }
    return report;
}
