#include "DatabaseTasks.h"

#include "Error.h"
#include "TargetNames.h"

#include <algorithm>

namespace
{

// The first target that failed, led by its caption.
QString FirstTargetError(const QList<TTargetReport> &targets)
{
    const auto failed =
        std::find_if(targets.begin(), targets.end(),
                     [](const TTargetReport &target) { return !target.State.Error.isEmpty(); });
    if (failed == targets.end())
        return {};
    return failed->Caption + QStringLiteral(": ") + failed->State.Error;
}

// A target keeps the increment and the key's kind read before the run; its
// other values are those of its own reset, and none when the run ended
// before it.
TTargetReport ResetTargetReport(const QString &caption, const TGeneratorState &found,
                                const TTargetOutcome *outcome)
{
    TGeneratorState state;
    state.Link = found.Link;
    state.Increment = found.Increment;
    state.IdentityKey = found.IdentityKey;
    if (!outcome)
        return {caption, state, std::nullopt};
    state.Value = outcome->Before;
    state.Maximum = outcome->Maximum;
    state.EmptyTable = outcome->EmptyTable;
    state.Error = outcome->Error;
    return {caption, state, outcome->After, outcome->OutcomeUnknown};
}

} // namespace

TDatabaseReport TCheckTask::Run(const QString &databaseName)
{
    TDatabaseReport report{databaseName, {}, {}};
    try {
        const QList<TGeneratorTarget> targets = AllTargets();
        const QList<TGeneratorState> states = Check.CheckGenerators(databaseName, LinksOf(targets));
        for (qsizetype position = 0; position < states.size(); ++position)
            report.Targets << TTargetReport{targets[position].Caption, states[position],
                                            std::nullopt};
        report.Error = FirstTargetError(report.Targets);
    } catch (const TError &error) {
        report.Error = error.Message();
    }
    return report;
}

TDatabaseReport TResetTask::Run(const QString &databaseName)
{
    TDatabaseReport report{databaseName, {}, {}};
    try {
        const TResetReport reset =
            GeneratorReset.ResetOnOneAttachment(databaseName, LinksOf(Targets));
        for (qsizetype position = 0; position < reset.Found.size(); ++position)
            report.Targets << ResetTargetReport(
                Targets[position].Caption, reset.Found[position],
                position < reset.Outcomes.size() ? &reset.Outcomes[position] : nullptr);
        report.Error = FirstTargetError(report.Targets);
    } catch (const TError &error) {
        report.Error = error.Message();
    }
    return report;
}
