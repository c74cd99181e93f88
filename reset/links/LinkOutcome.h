#pragma once

#include "LinkState.h"

#include <QList>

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

// The reset of a generator and of the discovered links it feeds.
struct TGeneratorOutcome {
    // As for one link: Link is the first link's, Maximum the largest key of
    // all their tables, After the generator's value once it was reset.
    TTargetOutcome Generator;
    // One for each link, in order, with what was read of its own table:
    // Maximum, EmptyTable and Read.
    QList<TTargetOutcome> Links;
};

// Each link's outcome: the generator's, with its own table's largest key and
// the read that found it.
QList<TTargetOutcome> LinkOutcomes(const TGeneratorOutcome &outcome);
