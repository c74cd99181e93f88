#include "GeneratorReset.h"

#include "Error.h"
#include "FirebirdClient.h"
#include "GeneratorRead.h"
#include "GroupReset.h"
#include "KeyHeadroom.h"
#include "LinkErrorText.h"
#include "LinkStatus.h"
#include "NextKeyRead.h"
#include "Transaction.h"
#include "UnknownOutcome.h"

#include <QScopeGuard>

#include <algorithm>

TGeneratorReset::TGeneratorReset(TLogin login) : Login(std::move(login))
{
    FirebirdClient::Master();
}

void TGeneratorReset::ResetGenerator(const QString &DatabasePath, const TGeneratorLink &Link)
{
    // A single reset learns the database afresh: it may have changed since.
    RunVersion.reset();
    RunFacts.reset();
    ResetLinkOfRun(DatabasePath, {Link}, Link);
}

void TGeneratorReset::ResetAllGenerators(const QString &DatabasePath,
                                         const QList<TGeneratorLink> &Links)
{
    RunVersion.reset();
    RunFacts.reset();
    // Over a server the anchor's own attach and detach cost more round trips
    // than keeping the database open saves, from a 10 ms round trip on.
    AnchorWanted = !NamesDatabaseOnServer(DatabasePath);
    const auto endRun = qScopeGuard([this] {
        AnchorWanted = false;
        Anchor.Release();
    });
    for (const TGeneratorLink &link : Links)
        ResetLinkOfRun(DatabasePath, Links, link);
}

void TGeneratorReset::ResetLinkOfRun(const QString &DatabasePath,
                                     const QList<TGeneratorLink> &RunLinks,
                                     const TGeneratorLink &Link)
{
    RequireDatabaseName(DatabasePath);

    Attachment.Release();
    Attach(DatabasePath);
    const auto detachOnExit = qScopeGuard([this] { Attachment.Release(); });
    TGroupOutcome outcome;
    try {
        ResetGeneratorGroup(*Attachment, RunLinks, RunFacts, WholeTableGroup(Link),
                            TAheadGenerator::Lower, outcome);
    } catch (const TMoveInDoubt &doubt) {
        SettleMoveInDoubt(DatabasePath, doubt, outcome.Generator);
        if (!outcome.Generator.Error.isEmpty())
            throw TError(outcome.Generator.Error);
    } catch (const TError &) {
        AbortSwitch.ThrowIfAborted();
        throw;
    }
}

template <typename TBefore>
std::pair<TResetReport, TDatabaseFacts>
TGeneratorReset::ReadBeforeReset(const QString &databaseName, const TBefore &before)
{
    RequireDatabaseName(databaseName);
    Attachment.Release();
    Attachment.Attach(databaseName, Login);
    try {
        TTransaction transaction(*Attachment, TTransactionKind::ReadOnly);
        const QList<TGeneratorLink> links = before(transaction);
        TDatabaseFacts facts =
            ReadDatabaseFacts(*Attachment, transaction, links,
                              HasFirebird3Catalogue((*Attachment).DatabaseVersion()));
        TResetReport report;
        report.Found =
            ReadGeneratorStates(*Attachment, transaction, facts, links, TCheckDepth::Generators);
        transaction.Commit();
        return {report, facts};
    } catch (const TError &) {
        Attachment.Release();
        AbortSwitch.ThrowIfAborted();
        throw;
    }
}

template <typename TStep>
bool TGeneratorReset::RunStep(const QString &databaseName, TLinkState &outcome, const TStep &step)
{
    try {
        step();
    } catch (const TMoveInDoubt &doubt) {
        // Read again as moved, the run goes on, on the new attachment.
        SettleMoveInDoubt(databaseName, doubt, outcome);
    } catch (const TError &error) {
        try {
            AbortSwitch.ThrowIfAborted();
            outcome.Error = LinkErrorText(error, outcome.Link, Login.UserName);
        } catch (const TError &aborted) {
            outcome.Error = aborted.Message();
        }
    }
    return outcome.Error.isEmpty();
}

TResetReport TGeneratorReset::ResetOnOneAttachment(const QString &databaseName,
                                                   const QList<TGeneratorLink> &links)
{
    auto [report, read] =
        ReadBeforeReset(databaseName, [&](const TTransaction &) { return links; });
    const auto detachOnExit = qScopeGuard([this] { Attachment.Release(); });
    std::optional<TDatabaseFacts> facts = std::move(read);
    for (const TGeneratorLink &link : links) {
        TGroupOutcome outcome;
        const bool goOn = RunStep(databaseName, outcome.Generator, [&] {
            ResetGeneratorGroup(*Attachment, links, facts, WholeTableGroup(link),
                                TAheadGenerator::Lower, outcome);
        });
        report.Outcomes << outcome.Generator;
        if (!goOn)
            break;
    }
    return report;
}

namespace
{

// The links of found that a plan holds, on their own.
TFoundLinks HeldLinks(const TFoundLinks &found)
{
    TFoundLinks held;
    for (const TPlannedLink &planned : found.Links)
        if (planned.Hold != TLinkHold::None)
            held.Links << planned;
    return held;
}

// A held link's outcome: what was read of it, and an error where its
// generator stays behind its table, since the run then did not do what the
// inserts need.
TLinkState HeldOutcome(const TPlannedLink &planned, const TLinkState &state)
{
    TLinkState outcome = state;
    if (planned.PositionKnown && state.Status() == TGeneratorStatus::Behind)
        outcome.Error = planned.HoldMessage +
                        QStringLiteral(" Il generatore resta indietro rispetto alla tabella: i "
                                       "prossimi inserimenti falliscono su una chiave duplicata.");
    return outcome;
}

// A generator left where the key column's type holds no next value fails
// every insert: no success, whatever the run did.
QString UnprovenMessage(const QString &why)
{
    return QStringLiteral("Non si è potuto verificare che la chiave che il generatore darà al "
                          "prossimo inserimento sia libera: %1")
        .arg(why);
}

void RequireRoomForTheNextKey(const TPlannedLink &planned, TLinkState &outcome)
{
    const std::optional<qint64> value = outcome.After ? outcome.After : outcome.Value;
    if (!outcome.Error.isEmpty() || !value)
        return;
    const TDiscoveredLink &link = planned.Discovered;
    if (!NextKeyFits(link.Facts, *value, link.KeyStep()))
        outcome.Error = ExhaustedColumnMessage(link, *value,
                                               outcome.EmptyTable ? std::nullopt : outcome.Maximum);
}

} // namespace

std::pair<TFoundLinks, TResetReport> TGeneratorReset::ResetFoundLinks(const QString &databaseName,
                                                                      TAheadGenerator ahead)
{
    TFoundLinks found;
    QList<TLinkState> heldStates;
    auto [report, read] = ReadBeforeReset(databaseName, [&](const TTransaction &transaction) {
        found = FindLinks(*Attachment, transaction);
        heldStates = ReadFoundLinkStates(*Attachment, transaction, HeldLinks(found));
        return found.GeneratorLinks();
    });
    const auto detachOnExit = qScopeGuard([this] { Attachment.Release(); });
    std::optional<TDatabaseFacts> facts = std::move(read);
    const QList<TGeneratorLink> links = found.GeneratorLinks();
    // SQL built at run time may have taken keys above any table's largest,
    // where no lowered generator must go.
    if (!found.StatementRunners.isEmpty())
        ahead = TAheadGenerator::Keep;
    for (const TPlannedLink &planned : found.Links) {
        if (planned.Hold != TLinkHold::None) {
            report.Outcomes << HeldOutcome(planned, heldStates.takeFirst());
            continue;
        }
        TLinkState outcome;
        outcome.Link = planned.Discovered.Link;
        report.Outcomes << outcome;
    }
    // Each generator is work of its own: one that fails leaves the others to
    // run, unless the run was aborted or lost its connection.
    for (const QList<qsizetype> &group : found.GeneratorGroups()) {
        QList<TDiscoveredLink> fed;
        for (const qsizetype position : group)
            fed << found.Links[position].Discovered;
        TGroupOutcome outcome;
        const bool done = RunStep(databaseName, outcome.Generator, [&] {
            ResetGeneratorGroup(*Attachment, links, facts, fed, ahead, outcome);
        });
        const QList<TLinkState> linkOutcomes = LinkOutcomes(outcome);
        for (qsizetype member = 0; member < group.size(); ++member)
            report.Outcomes[group[member]] = linkOutcomes[member];
        if (!done && (AbortSwitch.IsAborted() || outcome.Generator.OutcomeUnknown || !Attachment ||
                      !(*Attachment).Alive()))
            break;
    }
    for (qsizetype position = 0; position < found.Links.size(); ++position)
        RequireRoomForTheNextKey(found.Links[position], report.Outcomes[position]);
    ProveNextKeys(found, report.Outcomes);
    return {found, report};
}

void TGeneratorReset::ProveNextKeys(const TFoundLinks &found, QList<TLinkState> &outcomes)
{
    // A run that lost its connection, or was aborted, has failed already.
    if (AbortSwitch.IsAborted() || !Attachment || !(*Attachment).Alive())
        return;
    try {
        const TTransaction transaction(*Attachment, TTransactionKind::ReadOnly);
        const QList<TNextKey> next =
            ReadNextKeys(*Attachment, transaction, found.DiscoveredLinks());
        for (qsizetype position = 0; position < next.size(); ++position) {
            TLinkState &outcome = outcomes[position];
            if (next[position].Taken)
                outcome.TakenNextKey = next[position].Key;
            if (!outcome.Error.isEmpty())
                continue;
            // Unproven, the run claims no success for the link.
            if (!next[position].Error.isEmpty())
                outcome.Error = UnprovenMessage(next[position].Error);
            else if (outcome.TakenNextKey)
                outcome.Error = TakenNextKeyMessage(outcome.Link, *outcome.TakenNextKey);
        }
    } catch (const TError &error) {
        // Not even a transaction to read in: no success for the run.
        const auto unfailed =
            std::find_if(outcomes.begin(), outcomes.end(),
                         [](const TLinkState &outcome) { return outcome.Error.isEmpty(); });
        if (unfailed != outcomes.end())
            unfailed->Error = UnprovenMessage(error.Message());
    }
}

void TGeneratorReset::Attach(const QString &DatabasePath)
{
    const QString authPlugin = RunFacts ? RunFacts->AuthPlugin : QString();
    Attachment.Attach(DatabasePath, Login, RunVersion, authPlugin);
    RunVersion = (*Attachment).DatabaseVersion();
    // Placed only after an attach has succeeded, so that every failure to
    // attach is still reported by the target's own attach.
    if (AnchorWanted && !Anchor) {
        try {
            Anchor.Attach(DatabasePath, Login, (*Attachment).DatabaseVersion(), authPlugin);
        } catch (const TError &) {
            // Without it the run is only slower; an abort is seen by the next step.
            AnchorWanted = false;
        }
    }
}

void TGeneratorReset::SettleMoveInDoubt(const QString &databaseName, const TMoveInDoubt &doubt,
                                        TLinkState &outcome)
{
    const TGeneratorLink &link = outcome.Link;
    const qint64 aim = *outcome.Maximum;
    // An abort asks for the program's end within two seconds, and a new
    // attach cannot be bounded that tightly: the TCP connect waits as long
    // as the system lets it, and the attach's own wait ends only at the
    // connect timeout. Nobody would see the answer in a closed window, and a
    // command-line run that is still attaching when its grace period ends
    // loses the report of its whole database.
    if (AbortSwitch.IsAborted()) {
        outcome.OutcomeUnknown = true;
        outcome.Error = UnknownOutcomeMessage(TDoubtCause::Aborted, databaseName, link, aim);
        return;
    }
    qint64 value = 0;
    try {
        value = ReadGeneratorAgain(databaseName, link);
    } catch (const TError &error) {
        outcome.OutcomeUnknown = true;
        outcome.Error = UnknownOutcomeMessage(TDoubtCause::Unanswered, databaseName, link, aim,
                                              doubt.Message(), error.Message());
        return;
    }
    // The move is never undone, and other connections only take keys, which
    // raise the generator; so a value below aim shows that a raise did not
    // happen. A value at or above aim is what the reset stands for: the
    // generator is in line with the table, at the largest key or above it by
    // the keys taken meanwhile. That holds for a lowering too, whether it
    // happened, or was held back because a key was taken (the reset then
    // reports success with the generator left above), or never reached the
    // server: a generator at or above the largest key hands out no key of
    // the table.
    if (value >= aim)
        outcome.After = value;
    else
        outcome.Error = doubt.Message();
}

qint64 TGeneratorReset::ReadGeneratorAgain(const QString &databaseName, const TGeneratorLink &link)
{
    // The attachment that failed is done with; what it learnt still holds.
    const std::optional<TDatabaseVersion> version =
        Attachment ? std::optional((*Attachment).DatabaseVersion()) : std::nullopt;
    Attachment.Release();
    Attachment.Attach(databaseName, Login, version);
    const TTransaction transaction(*Attachment, TTransactionKind::ReadOnly);
    return ReadGenerator(*Attachment, transaction, link).Value;
}
