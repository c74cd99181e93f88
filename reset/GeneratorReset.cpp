#include "GeneratorReset.h"

#include "Error.h"
#include "FirebirdClient.h"
#include "Transaction.h"

#include <QScopeGuard>

TGeneratorReset::TGeneratorReset(TLogin login) : Login(std::move(login))
{
    FirebirdClient::Master();
}

void TGeneratorReset::ResetGenerator(const QString &DatabasePath, const TGeneratorLink &Link)
{
    // A single reset learns the database afresh: it may have changed since.
    RunVersion.reset();
    RunFacts.reset();
    ResetTargetOfRun(DatabasePath, {Link}, Link);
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
        ResetTargetOfRun(DatabasePath, Links, link);
}

void TGeneratorReset::ResetTargetOfRun(const QString &DatabasePath,
                                       const QList<TGeneratorLink> &RunLinks,
                                       const TGeneratorLink &Link)
{
    RequireDatabaseName(DatabasePath);

    IBDatabase1.Release();
    Attach(DatabasePath);
    const auto detachOnExit = qScopeGuard([this] { IBDatabase1.Release(); });
    try {
        TTargetOutcome outcome;
        outcome.Link = Link;
        ResetTarget(*IBDatabase1, RunLinks, RunFacts, outcome);
    } catch (const TError &) {
        AbortSwitch.ThrowIfAborted();
        throw;
    }
}

TResetReport TGeneratorReset::ResetOnOneAttachment(const QString &databaseName,
                                                   const QList<TGeneratorLink> &links)
{
    RequireDatabaseName(databaseName);
    IBDatabase1.Release();
    IBDatabase1.Attach(databaseName, Login);
    const auto detachOnExit = qScopeGuard([this] { IBDatabase1.Release(); });
    TResetReport report;
    std::optional<TDatabaseFacts> facts;
    try {
        TTransaction transaction(*IBDatabase1, TTransactionKind::ReadOnly);
        facts = ReadDatabaseFacts(*IBDatabase1, transaction, links,
                                  HasFirebird3Catalogue((*IBDatabase1).DatabaseVersion()));
        report.Found =
            ReadGeneratorStates(*IBDatabase1, transaction, *facts, links, TCheckDepth::Generators);
        transaction.Commit();
    } catch (const TError &) {
        AbortSwitch.ThrowIfAborted();
        throw;
    }
    for (const TGeneratorLink &link : links) {
        TTargetOutcome outcome;
        outcome.Link = link;
        try {
            ResetTarget(*IBDatabase1, links, facts, outcome);
        } catch (const TError &error) {
            try {
                AbortSwitch.ThrowIfAborted();
                outcome.Error = error.Message();
            } catch (const TError &aborted) {
                outcome.Error = aborted.Message();
            }
        }
        report.Outcomes << outcome;
        if (!outcome.Error.isEmpty())
            break;
    }
    return report;
}

void TGeneratorReset::Attach(const QString &DatabasePath)
{
    const QString authPlugin = RunFacts ? RunFacts->AuthPlugin : QString();
    IBDatabase1.Attach(DatabasePath, Login, RunVersion, authPlugin);
    RunVersion = (*IBDatabase1).DatabaseVersion();
    // Placed only after an attach has succeeded, so that every failure to
    // attach is still reported by the target's own attach.
    if (AnchorWanted && !Anchor) {
        try {
            Anchor.Attach(DatabasePath, Login, (*IBDatabase1).DatabaseVersion(), authPlugin);
        } catch (const TError &) {
            // Without it the run is only slower; an abort is seen by the next step.
            AnchorWanted = false;
        }
    }
}
