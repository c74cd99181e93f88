#pragma once

#include "GeneratorLink.h"

#include "Statement.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class TAttachment;
class TClientError;
class TTransaction;
struct TDatabaseFacts;
enum class TKeyRead; // GeneratorCheck.h

// What the reset of one link did, as far as it got. A value it did not
// learn stays empty.
struct TTargetOutcome {
    TGeneratorLink Link;
    std::optional<qint64> Before;  // the generator's value, read before the move
    std::optional<qint64> Maximum; // the largest key the generator was moved to
    bool EmptyTable = false;       // no key: Maximum is 0
    // The generator's value right after the move: set exactly when the reset
    // succeeded. Above Maximum where another connection took keys meanwhile,
    // or where a generator above the table could not be lowered safely.
    std::optional<qint64> After;
    QString Error;
    // The call that moved the generator failed and its value could not be
    // read again: it may or may not have been moved. Error says so, and how
    // to find out; After is empty.
    bool OutcomeUnknown = false;
    // The generator lay above the table's largest key and was left there, as
    // asked: After is its value, unchanged.
    bool LeftAhead = false;
    // How a discovered link's keys were read; empty for the clinic's seven,
    // whose reset reads the whole table.
    std::optional<TKeyRead> Read;
};

// What becomes of a generator above its table's largest key.
enum class TAheadGenerator {
    Lower, // lowered to the largest key where that is safe
    Keep,  // its numbers may be held back on purpose
};

// The steps that put the generator of outcome's link in line with its table,
// on an attachment the caller holds: the guard against other connections'
// pending changes, the reads, and a move of the generator that loses no key
// another connection takes meanwhile. The first link of a run learns the
// database's facts, for all of the run's links, in its own transaction; the
// run's links include outcome's. Fills outcome as it goes, and raises a
// TError on failure, with the generator not moved; or a TMoveInDoubt when
// the call that moves it fails, with outcome.Maximum the value it was to be
// moved to.
void ResetTarget(const TAttachment &attachment, const QList<TGeneratorLink> &runLinks,
                 std::optional<TDatabaseFacts> &facts, TTargetOutcome &outcome,
                 TAheadGenerator ahead = TAheadGenerator::Lower);

// The steps of a reset, for resets of other kinds.

// The client's words for a lock that another connection's transaction holds.
bool IsLockConflict(const TClientError &error);

// A transaction that takes link's table from every writer before it starts,
// waiting up to the lock timeout; one still held raises a TError that names
// the connections holding it.
std::unique_ptr<TTransaction> ReservingTransaction(const TAttachment &attachment,
                                                   const TGeneratorLink &link);

// The transaction a reset reads in, guarded against other connections'
// pending changes to link's table. The first link of a run learns the
// database's facts in it, for all of the run's links.
std::unique_ptr<TTransaction> GuardedTransaction(const TAttachment &attachment,
                                                 const QList<TGeneratorLink> &runLinks,
                                                 std::optional<TDatabaseFacts> &facts,
                                                 const TGeneratorLink &link);

// NEXT VALUE FOR then steps down into the keys the table holds: no value of
// the generator makes the inserts work. Raises a TError that says so.
void RequireRisingIncrement(const TGeneratorLink &link, std::optional<qint64> increment);

// ReadKeyMaximum, in a guarded transaction: a row that another connection
// has changed and not yet committed raises a TError that says so.
TColumnValue GuardedMaximum(const TAttachment &attachment, const TTransaction &transaction,
                            const TDatabaseFacts &facts, const TGeneratorLink &link,
                            std::optional<qint64> above = std::nullopt);
