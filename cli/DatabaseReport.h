#pragma once

#include "DiscoveredLinkReset.h"
#include "GeneratorCheck.h"
#include "LinkPlan.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

enum class TCommand { Links, Check, Reset };

// One target of one database; a value not known is empty. For a check,
// State holds what was found. For a reset, State.Value is the generator's
// value read just before the write, State.Maximum the value the reset read
// and wrote, State.Error why the target was not reset, or why its outcome is
// unknown, and After the generator's value right after the move.
struct TTargetReport {
    QString Caption; // the target's, as the clinic's seven name it
    TGeneratorState State;
    std::optional<qint64> After;
    // The generator may or may not have been moved (TTargetOutcome).
    bool OutcomeUnknown = false;
    // A generator above its table left there (TTargetOutcome).
    bool LeftAhead = false;
    // Set for a link the catalogue showed: what a reset may do with it.
    std::optional<TPlannedLink> Plan;
    // Values left before the key column's type overflows, where known.
    std::optional<qint64> Headroom;
    // How a discovered link's keys were read, where they were.
    std::optional<TKeyRead> Read;

    static TTargetReport Of(const QString &caption, const TGeneratorState &state)
    {
        TTargetReport report;
        report.Caption = caption;
        report.State = state;
        return report;
    }
};

struct TDatabaseReport {
    // A database that has only its error to report.
    static TDatabaseReport Failed(const QString &database, const QString &error)
    {
        TDatabaseReport report;
        report.Database = database;
        report.Error = error;
        return report;
    }

    QString Database;
    QString Error; // the first failure, or empty when the database was checked or reset in full
    QList<TTargetReport> Targets;
    // The links were those the catalogue showed, and these it could not pin down.
    bool Discovered = false;
    QList<TUndeterminedLink> Undetermined;

    // A reset ended on a target whose outcome is unknown; Error tells of it.
    bool OutcomeUnknown() const
    {
        return std::any_of(Targets.begin(), Targets.end(),
                           [](const TTargetReport &target) { return target.OutcomeUnknown; });
    }
};
