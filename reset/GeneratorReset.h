#pragma once

#include "AbortableAttachment.h"
#include "DatabaseFacts.h"
#include "GeneratorCheck.h"
#include "GeneratorMove.h"
#include "GeneratorTargets.h"
#include "LinkOutcome.h"
#include "LinkPlan.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What a reset on one attachment found and did.
struct TResetReport {
    // Each link's generator value and increment, read before any write.
    QList<TLinkState> Found;
    // One for each link attempted, in order; the last one may have failed.
    QList<TLinkState> Outcomes;
};

// Puts generators back in line with their tables' largest keys.
class TGeneratorReset
{
public:
    // Loads the database client; raises a TError when it cannot.
    explicit TGeneratorReset(TLogin login = ClinicLogin());
    TGeneratorReset(const TGeneratorReset &) = delete;
    TGeneratorReset &operator=(const TGeneratorReset &) = delete;

    // Sets the generator of Link to the largest key of its table: it
    // attaches, works in one transaction, and detaches again. A generator
    // whose move failed and that cannot be read again raises a TError that
    // says its outcome is unknown, and how to check it.
    void ResetGenerator(const QString &DatabasePath, const TGeneratorLink &Link);
    // Resets the links in the order given, each as ResetGenerator does; the
    // first error ends the run.
    void ResetAllGenerators(const QString &DatabasePath, const QList<TGeneratorLink> &Links);
    // Resets the links in the order given, all on one attachment, each in a
    // transaction of its own; the first error, or an outcome left unknown,
    // ends the run. Raises a TError only when the database cannot be reached
    // or read at all; every later failure, an abort too, is in the report,
    // with what was done before it.
    TResetReport ResetOnOneAttachment(const QString &databaseName,
                                      const QList<TGeneratorLink> &links);

    // Resets the links the database's catalogue shows, on one attachment,
    // a group at a time with ResetGeneratorGroup: the links a generator
    // feeds together, in one transaction. The report's Outcomes
    // hold one for each link found, in discovery's order; a link that its
    // plan holds, or that the run did not reach, has nothing but its Link.
    // The first error, or an outcome left unknown, ends the run, as for
    // ResetOnOneAttachment. Nothing is lowered where the database runs
    // EXECUTE STATEMENT (found's StatementRunners). Last, every link's next
    // key is read (ReadNextKeys): one the column holds already is an error.
    std::pair<TFoundLinks, TResetReport> ResetFoundLinks(const QString &databaseName,
                                                         TAheadGenerator ahead);

    // Callable from any thread. Ends the reset that is running, even one
    // blocked on a server that does not answer: its link keeps its
    // generator, links already reset stay reset, and it raises
    // "Reimpostazione interrotta". An abort that comes while the generator is
    // being moved leaves the link's outcome unknown instead, and says so.
    // Every later reset of this object raises "Reimpostazione interrotta" at
    // once. An attach still waiting for a server's first answer ends only at
    // the connect timeout.
    void Abort() noexcept { AbortSwitch.Abort(); }

private:
    // One link of the run's, with what the run has learnt of the database so far.
    void ResetLinkOfRun(const QString &DatabasePath, const QList<TGeneratorLink> &RunLinks,
                        const TGeneratorLink &Link);
    void Attach(const QString &DatabasePath);
    // Attaches and reads what the links' resets need, in a read-only
    // transaction, after whatever before asks for there.
    template <typename TBefore>
    std::pair<TResetReport, TDatabaseFacts> ReadBeforeReset(const QString &databaseName,
                                                            const TBefore &before);
    // Runs step, the reset of one link or generator of a run on one
    // attachment, whose outcome is outcome, and says whether the run goes on.
    template <typename TStep>
    bool RunStep(const QString &databaseName, TLinkState &outcome, const TStep &step);
    // The call that moved outcome's generator failed (doubt): fills outcome
    // with what the generator, read again, tells of the move.
    void SettleMoveInDoubt(const QString &databaseName, const TMoveInDoubt &doubt,
                           TLinkState &outcome);
    qint64 ReadGeneratorAgain(const QString &databaseName, const TGeneratorLink &link);
    // The run's last word: each outcome whose generator's next key its
    // column holds already becomes an error that says so.
    void ProveNextKeys(const TFoundLinks &found, QList<TLinkState> &outcomes);

    const TLogin Login;
    TAbortSwitch AbortSwitch{QStringLiteral("Reimpostazione interrotta")};
    TAbortableAttachment Attachment{AbortSwitch};
    // What the first link of a run learns of the database, kept for the
    // run's other links: each would otherwise ask again.
    std::optional<TDatabaseVersion> RunVersion;
    std::optional<TDatabaseFacts> RunFacts;
    // Set for the length of a full run on a local file: its first attach that
    // succeeds places an idle attachment beside itself, which keeps the
    // database open in the engine between links (each attach then costs a
    // third); the run releases it when it ends.
    bool AnchorWanted = false;
    TAbortableAttachment Anchor{AbortSwitch};
};
