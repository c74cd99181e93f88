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
    // The generator's next value no longer fits: every insert fails now.
    bool Exhausted() const { return Remaining == 0; }
};

// The headroom of a key column of the type facts describe, whose largest
// key in use is current: the larger of the generator's value and the
// table's largest key. Empty for a type whose limit is not that of an
// integer (floating point, DECFLOAT, text).
std::optional<TKeyHeadroom> KeyHeadroom(const TLinkFacts &facts, qint64 current);
