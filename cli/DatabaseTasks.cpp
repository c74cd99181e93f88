/*
 * Three task kinds turn what TGeneratorCheck or TGeneratorReset returns for one database into a
 * TDatabaseReport. Each builds targets in the order of the links found or the targets given and
 * sets the database's Error to the first target's failure, led by its name; a TError raised on the
 * way becomes the database's Error instead. Runs over the links the catalogue shows go through
 * FoundLinksReport, which keeps each link's plan, and then add the key column's headroom once each
 * target's values are known.
 */
#include "DatabaseTasks.h"

#include "Error.h"
#include "TargetNames.h"

#include <algorithm>

namespace
{

// The first target that failed, led by its caption.
QString FirstTargetError(const QList<TLinkReport> &targets)
{
    // Searched in target order, so only the earliest failure reaches the database's Error.
    const auto failed = std::find_if(targets.begin(), targets.end(), [](const TLinkReport &target) {
        return !target.State.Error.isEmpty();
    });
    if (failed == targets.end())
        return {};
    // Targets of discovered links have no caption, so such a target is named by its table instead.
    const QString name = failed->Caption.isEmpty() ? failed->State.Link.TableName : failed->Caption;
    return name + QStringLiteral(": ") + failed->State.Error;
}

// A target keeps the increment and the key's kind read before the run; its
// other values are those of its own reset, and none when the run ended
// before it.
TLinkReport ResetLinkReport(const QString &caption, const TLinkState &found,
                            const TLinkState *outcome)
{
    // With no outcome, every value of the reset stays empty; OutcomeOf then gives NotRun unless
    // the link's plan holds its generator.
    TLinkState state = outcome ? *outcome : TLinkState{};
    state.Link = found.Link;
    state.Increment = found.Increment;
    state.IdentityKey = found.IdentityKey;
    return TLinkReport::Of(caption, state);
}

// The largest key in use is the generator's value or the table's largest
// key, whichever is larger: after a reset, the value it left; neither known,
// nor is the headroom.
std::optional<TKeyHeadroom> HeadroomOf(const TLinkReport &target)
{
    // Reads target.Plan without a test: only targets built by FoundLinksReport, which always sets
    // it, may come here.
    const TLinkState &state = target.State;
    // A key at the column's limit, such as a sentinel row, is none the
    // generator will reach: it would only show the column full.
    const std::optional<qint64> maximum =
        state.EmptyTable || LargestKeyAtLimit(state, *target.Plan) ? std::nullopt : state.Maximum;
    const std::optional<qint64> value = state.After ? state.After : state.Value;
    if (!value && !maximum)
        return std::nullopt;
    // With the generator at 120 and the table's largest key at 95, the headroom is worked out from
    // 120; with only one of them known, from that one.
    return KeyHeadroom(target.Plan->Discovered.Facts,
                       std::max(value.value_or(0), maximum.value_or(0)));
}

TDatabaseReport FoundLinksReport(const QString &databaseName, const TFoundLinks &found)
{
    // Failed with an empty error serves as an empty report for this database.
    TDatabaseReport report = TDatabaseReport::Failed(databaseName, {});
    report.Discovered = true;
    report.Undetermined = found.Undetermined;
    for (const TPlannedLink &planned : found.Links) {
        TLinkReport target;
        target.State.Link = planned.Discovered.Link;
        // Only the link and its increment are known from the catalogue; check and reset runs
        // replace the rest of the state.
        target.State.Increment = planned.Discovered.Facts.Increment;
        target.Plan = planned;
        report.Targets << target;
    }
    return report;
}

} // namespace

TDatabaseReport TLinksTask::Run(const QString &databaseName)
{
    try {
        // Reads the catalogue only, so no key or generator value is set in the report.
        return FoundLinksReport(databaseName, Check.FindLinks(databaseName));
    } catch (const TError &error) {
        return TDatabaseReport::Failed(databaseName, error.Message());
    }
}

TDatabaseReport TCheckTask::Run(const QString &databaseName)
{
    TDatabaseReport report = TDatabaseReport::Failed(databaseName, {});
    try {
        if (AllLinks) {
            const auto [found, states] = Check.CheckFoundLinks(databaseName);
            report = FoundLinksReport(databaseName, found);
            for (qsizetype position = 0; position < states.size(); ++position) {
                // States are paired with the found links by position, one for one.
                TLinkReport &target = report.Targets[position];
                target.State = states[position];
                // Worked out after State is replaced, as it reads the values just checked.
                target.Headroom = HeadroomOf(target);
            }
            report.Error = FirstTargetError(report.Targets);
            return report;
        }
        const QList<TGeneratorTarget> targets = AllTargets();
        const QList<TLinkState> states = Check.CheckGenerators(databaseName, LinksOf(targets));
        for (qsizetype position = 0; position < states.size(); ++position)
            report.Targets << TLinkReport::Of(targets[position].Caption, states[position]);
        report.Error = FirstTargetError(report.Targets);
    } catch (const TError &error) {
        report.Error = error.Message();
    }
    return report;
}

TDatabaseReport TResetTask::Run(const QString &databaseName)
{
    TDatabaseReport report = TDatabaseReport::Failed(databaseName, {});
    try {
        if (Ahead) {
            const auto [found, reset] = GeneratorReset.ResetFoundLinks(databaseName, *Ahead);
            report = FoundLinksReport(databaseName, found);
            // Set only when asked to lower and some statement runner was found; the reset itself
            // still ran.
            if (*Ahead == TAheadGenerator::Lower && !found.StatementRunners.isEmpty())
                report.LoweringRefused =
                    QStringLiteral("nessun generatore è stato abbassato, perché %1 esegue "
                                   "EXECUTE STATEMENT: il suo SQL, scritto mentre gira, può "
                                   "prendere chiavi da qualsiasi generatore, anche sopra la chiave "
                                   "più grande di ogni tabella. I generatori indietro sono stati "
                                   "comunque reimpostati.")
                        .arg(found.StatementRunners.join(QStringLiteral(", ")));
            for (qsizetype position = 0; position < report.Targets.size(); ++position) {
                TLinkReport &target = report.Targets[position];
                // Kept aside because ResetLinkReport builds a fresh report that has no plan.
                const std::optional<TPlannedLink> plan = target.Plan;
                target = ResetLinkReport(
                    {}, reset.Found[position],
                    position < reset.Outcomes.size() ? &reset.Outcomes[position] : nullptr);
                target.Plan = plan;
                target.Headroom = HeadroomOf(target);
            }
            report.Error = FirstTargetError(report.Targets);
            return report;
        }
        const TResetReport reset =
            GeneratorReset.ResetOnOneAttachment(databaseName, LinksOf(Targets));
        for (qsizetype position = 0; position < reset.Found.size(); ++position)
            report.Targets << ResetLinkReport(
                Targets[position].Caption, reset.Found[position],
                position < reset.Outcomes.size() ? &reset.Outcomes[position] : nullptr);
        report.Error = FirstTargetError(report.Targets);
    } catch (const TError &error) {
        report.Error = error.Message();
    }
    return report;
}
