#include "RunSummary.h"

#include "ExitStatus.h"

#include <algorithm>

// An empty status (no check result) counts as neither Behind nor Fault, so only an identity key or
// a headroom warning can mark such a target.
bool NeedsAttention(const TLinkReport &target)
{
    const std::optional<TCheckStatus> status = CheckStatusOf(target);
    return status == TCheckStatus::Behind || status == TCheckStatus::Fault ||
           target.State.IdentityKey || (target.Headroom && target.Headroom->Warns());
}

void TRunSummary::Add(const TDatabaseReport &report)
{
    ++Databases;
    // Each database falls into at most one group, tried in this order: unknown outcome, then
    // failure, then findings. Findings are counted only for check.
    if (report.OutcomeUnknown())
        ++OutcomeUnknown;
    else if (!report.Error.isEmpty())
        ++Failed;
    else if (Command == TCommand::Check &&
             std::any_of(report.Targets.begin(), report.Targets.end(), NeedsAttention))
        ++WithFindings;
}

int TRunSummary::ExitStatus() const
{
    // A failure needs a look at the report; an unknown outcome only a check,
    // or the reset again, which is always safe.
    if (Failed > 0)
        return ExitFailure;
    // When both failures and unknown outcomes occur, the failure status wins.
    if (OutcomeUnknown > 0)
        return ExitUnknown;
    return WithFindings > 0 ? ExitFindings : ExitSuccess;
}

QString TRunSummary::Line() const
{
    // The links command reads only, so a database either was read or failed.
    if (Command == TCommand::Links)
        return QStringLiteral("%1 database: %2 letti, %3 non letti.\n")
            .arg(Databases)
            .arg(Databases - Failed)
            .arg(Failed);
    if (Command == TCommand::Reset)
        return QStringLiteral("%1 database: %2 reimpostati, %3 non reimpostati%4.\n")
            .arg(Databases)
            .arg(Databases - Failed - OutcomeUnknown)
            .arg(Failed)
            .arg(OutcomeUnknown > 0 ? QStringLiteral(", %1 con esito incerto").arg(OutcomeUnknown)
                                    : QString());
    // For example, 5 databases with 1 failed and 2 with findings give "5 database: 2 in ordine, 2
    // …, 1 non controllati".
    return QStringLiteral("%1 database: %2 in ordine, %3 con un generatore indietro o un "
                          "incremento 0 o negativo, %4 non controllati.\n")
        .arg(Databases)
        .arg(Databases - Failed - WithFindings)
        .arg(WithFindings)
        .arg(Failed);
}
