#pragma once

#include "LinkFacts.h"

#include <QtGlobal>

#include <optional>

// The share of a key column's range in use from which the check warns. The
// monitoring tools of PostgreSQL warn between 75 and 85 % of a sequence's
// range; at 80 % an INTEGER key still has some 430 million values left, time
// enough to widen the column before the inserts fail.
constexpr double HeadroomWarningShare = 0.80;

// How far a key column's values can still grow.
struct TKeyHeadroom {
    // The largest key the column's type holds that a generator can hand out:
    // the type's own limit, or the generator's (a 64-bit integer) where the
    // type reaches further, as INT128 does.
    qint64 Largest = 0;
    // Values left above the key in use (above 0 for a key below it) up to
    // Largest; 0 once past it.
    qint64 Remaining = 0;
    // The key in use as a share of Largest: above 1 past it, 0 for keys
    // not above 0.
    double UsedShare = 0;

    bool Warns() const { return UsedShare >= HeadroomWarningShare; }
};

// The largest whole number a key column of the type facts describe holds, as
// the server accepts values: its storage type's limit (SMALLINT, INTEGER,
// BIGINT, INT128), divided by its scale, and no larger than a generator's.
// A NUMERIC's declared digits do not bound it. Empty for a type whose limit
// is not that of an integer (floating point, DECFLOAT, text).
std::optional<qint64> LargestKey(const TLinkFacts &facts);

// The headroom of a key column of the type facts describe, whose largest
// key in use is current: the larger of the generator's value and the
// table's largest key. Empty where LargestKey is.
std::optional<TKeyHeadroom> KeyHeadroom(const TLinkFacts &facts, qint64 current);

// Whether the key after from, step further, still fits the column: for a
// generator's value, whether its next insert can succeed at all; for the
// table's largest key, whether a generator set there still could. True for
// a type without an integer's limit.
bool NextKeyFits(const TLinkFacts &facts, qint64 from, qint64 step);
