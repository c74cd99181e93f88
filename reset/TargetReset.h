#pragma once

#include <QString>

#include <optional>

class TAttachment;
struct TDatabaseFacts;

// What the reset of one target did, as far as it got. A value it did not
// learn stays empty.
struct TTargetOutcome {
    int Index = 0;                 // the target's index in GeneratorTargets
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
};

// The steps that put one target's generator in line with its table, on an
// attachment the caller holds: the guard against other connections' pending
// changes, the reads, and a move of the generator that loses no key another
// connection takes meanwhile. The first target of a run learns the
// database's facts in its own transaction. Fills outcome as it goes, and
// raises a TError on failure, with the generator not moved; or a
// TMoveInDoubt when the call that moves it fails, with outcome.Maximum the
// value it was to be moved to.
void ResetTarget(const TAttachment &attachment, std::optional<TDatabaseFacts> &facts,
                 TTargetOutcome &outcome);
