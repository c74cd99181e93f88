#pragma once

#include "GeneratorCheck.h"
#include "KeyHeadroom.h"
#include "LinkPlan.h"
#include "LinkStatus.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

enum class TCommand { Links, Check, Reset };

// One target of one database; a value not known is empty. For a check,
// State holds what was found; for a reset, what the reset did as well.
struct TLinkReport {
    QString Caption; // the target's, as the clinic's seven name it
    TLinkState State;
    // Set for a link the catalogue showed: what a reset may do with it.
    std::optional<TPlannedLink> Plan;
    // How far the key column's type lets its values grow, where known.
    std::optional<TKeyHeadroom> Headroom;

    static TLinkReport Of(const QString &caption, const TLinkState &state)
    {
        TLinkReport report;
        report.Caption = caption;
        report.State = state;
        return report;
    }
};

// Why the target's generator was left as it was, where a plan or the run
// itself decided so; empty otherwise.
inline QString HoldMessageOf(const TLinkReport &target)
{
    if (target.Plan && target.Plan->Hold != TLinkHold::None)
        return target.Plan->HoldMessage;
    return target.State.HeldBecause;
}

// What a reset did with a target, decided here for every report's words.
enum class TResetOutcome {
    Reset,     // moved, or found in line
    LeftAhead, // above its table, left there as asked
    Held,      // a link's plan keeps its generator as it is
    Unknown,   // the move may or may not have happened
    Error,
    NotRun, // the run ended before it
};

inline TResetOutcome OutcomeOf(const TLinkReport &target)
{
    if (target.Plan && target.Plan->Hold != TLinkHold::None)
        return TResetOutcome::Held;
    if (target.State.OutcomeUnknown)
        return TResetOutcome::Unknown;
    if (!target.State.Error.isEmpty())
        return TResetOutcome::Error;
    if (!target.State.HeldBecause.isEmpty())
        return TResetOutcome::Held;
    if (target.State.LeftAhead)
        return TResetOutcome::LeftAhead;
    return target.State.After ? TResetOutcome::Reset : TResetOutcome::NotRun;
}

// What a check says of a target.
inline std::optional<TCheckStatus> CheckStatusOf(const TLinkReport &target)
{
    return CheckStatusOf(target.State, target.Plan);
}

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
    QList<TLinkReport> Targets;
    // The links were those the catalogue showed, and these it could not pin down.
    bool Discovered = false;
    QList<TUndeterminedLink> Undetermined;
    // Why a reset asked to lower generators lowered none; empty otherwise.
    QString LoweringRefused;

    // A reset ended on a target whose outcome is unknown; Error tells of it.
    bool OutcomeUnknown() const
    {
        return std::any_of(Targets.begin(), Targets.end(),
                           [](const TLinkReport &target) { return target.State.OutcomeUnknown; });
    }
};
