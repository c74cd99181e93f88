#pragma once

#include "GeneratorLink.h"

#include <QString>

#include <optional>

enum class TGeneratorStatus {
    Behind,  // the generator is below the largest key: the next inserts collide
    Aligned, // the generator is at the largest key
    Ahead,   // the generator is above it: a gap in the keys, and harmless
};

// How a link's keys were read.
enum class TKeyRead {
    // Only the keys from the generator's value up, through an ascending
    // index on the key: the cost grows with the keys above the generator,
    // not with the table. Firebird reads MAX through an ascending index
    // only forwards, so a plain MAX reads every row.
    FromGenerator,
    // The whole table: the key has no active ascending index, or the
    // generator holds no value above 0, where an empty table must be told
    // from one whose keys all lie below it.
    WholeTable,
};

// What a generator holds: gen_id(generator, 0), and its increment where the
// catalogue keeps one (from Firebird 3 on).
struct TGeneratorReading {
    qint64 Value = 0;
    std::optional<qint64> Increment;
};

// What one link's generator and table hold, and what a reset did with them,
// as far as it got. A value that could not be read, or that the reset did
// not learn, is empty, and Error says why, in the reset's own words.
struct TLinkState {
    TGeneratorLink Link;
    std::optional<qint64> Value; // gen_id(generator, 0); for a reset, read before the move
    // RDB$GENERATOR_INCREMENT; empty also where the database keeps none, as
    // before Firebird 3, where NEXT VALUE FOR steps by 1.
    std::optional<qint64> Increment;
    std::optional<qint64> Maximum; // the value a reset would give the generator
    // Set once the keys were read. Read from the generator up, Maximum is
    // known only where a key lies at or above the generator's value: without
    // it every key lies below, and the generator is ahead.
    std::optional<TKeyRead> Read;
    // The table holds no key: Maximum is the 0 that a reset gives the
    // generator, not a key of the table.
    bool EmptyTable = false;
    // The key column is an identity column: its inserts take keys from the
    // identity's own generator, and resetting this one does not help them.
    bool IdentityKey = false;
    QString Error;
    // A reset's: the generator's value right after the move, set exactly
    // when the reset succeeded. Above Maximum where another connection took
    // keys meanwhile, or where a generator above the table could not be
    // lowered safely.
    std::optional<qint64> After;
    // The call that moved the generator failed and its value could not be
    // read again: it may or may not have been moved. Error says so, and how
    // to find out; After is empty.
    bool OutcomeUnknown = false;
    // The generator lay above the table's largest key and was left there, as
    // asked: After is its value, unchanged.
    bool LeftAhead = false;
    // Why the run itself left the generator as it was, where what it read
    // forbade the move (a largest key at the column's limit); After is its
    // value, unchanged.
    QString HeldBecause;
    // The key the generator hands out next, its value plus the column's
    // step, read after the run or with the check: set where the column
    // holds it already, so that the next insert fails.
    std::optional<qint64> TakenNextKey;

    std::optional<TGeneratorStatus> Status() const;
    // NEXT VALUE FOR then hands out the same key again and again, and a reset
    // does not change that.
    bool ZeroIncrement() const { return Increment == 0; }
    // NEXT VALUE FOR then steps down into the keys the table holds: the
    // inserts fail whatever the generator's value.
    bool NegativeIncrement() const { return Increment && *Increment < 0; }
};

// What a discovered link's generator and keys show.
struct TLinkReading {
    TGeneratorReading Generator;
    TKeyRead Read = TKeyRead::WholeTable;
    // The largest key, as a reset would take it (0 for an empty table). Read
    // from the generator up, it is known only where a key lies at or above
    // the generator's value: empty means that every key lies below it, and
    // the generator is ahead.
    std::optional<qint64> Maximum;
    bool EmptyTable = false;
};

// The status of a generator holding value, beside maximum as TLinkReading
// holds it: behind below it, aligned at it, ahead above it or without it.
TGeneratorStatus StatusOf(qint64 value, const std::optional<qint64> &maximum);
