#pragma once

#include "GeneratorLink.h"

#include <QList>
#include <QString>

#include <optional>

class TAttachment;
struct TDatabaseFacts;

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
