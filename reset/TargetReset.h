#pragma once

#include <QString>

#include <optional>

class TAttachment;
struct TDatabaseFacts;

// What the reset of one target did, as far as it got. A value it did not
// learn stays empty.
struct TTargetOutcome {
    int Index = 0;                 // the target's index in GeneratorTargets
    std::optional<qint64> Before;  // the generator's value, read just before the write
    std::optional<qint64> Maximum; // the largest key, read and written
    bool Committed = false;        // the generator now holds Maximum
    QString Error;
};

// The steps that put one target's generator in line with its table, on an
// attachment the caller holds: one transaction, the guard against other
// connections' pending changes, the read, the write and the commit. The
// first target of a run learns the database's facts in its own transaction.
// Fills outcome as it goes, and raises a TError on failure, with nothing
// written.
void ResetTarget(const TAttachment &attachment, std::optional<TDatabaseFacts> &facts,
                 TTargetOutcome &outcome, bool readBefore);
