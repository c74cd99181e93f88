#pragma once

#include "LinkPlan.h"
#include "LinkState.h"

#include <QString>

#include <optional>

// What a check says of a link's generator; the same in the check of the
// clinic's seven and in the check of every link.
enum class TCheckStatus {
    Behind,  // the next inserts collide with keys the table holds
    Aligned, // at the largest key
    Ahead,   // above it: a gap in the keys, and harmless
    // No value of the generator lets the inserts through: an increment of 0
    // or below, or a next value beyond what the key column's type holds.
    Fault,
    // The table's keys do not tell where the generator must stand: its keys
    // run downwards, several generators feed the column, or the largest key
    // sits where no key can follow it.
    Undetermined,
};

// The status of state, which plan, where known, describes further; empty
// where the generator or the keys could not be read. A next key found taken
// is never aligned or ahead.
std::optional<TCheckStatus> CheckStatusOf(const TLinkState &state,
                                          const std::optional<TPlannedLink> &plan);

// The table's largest key leaves no room for the key after it in the
// column's type, as a sentinel row at the type's limit does: a generator set
// there would fail every insert.
bool LargestKeyAtLimit(const TLinkState &state, const TPlannedLink &plan);

// Why every insert into link's table fails already: its generator holds
// value, whose next key, step further, lies past the largest key the column's
// type holds (facts). maximum is the table's largest key, empty where only
// keys below the generator exist.
QString ExhaustedColumnMessage(const TDiscoveredLink &link, qint64 value,
                               std::optional<qint64> maximum);

// Why the next insert fails: the column holds key, which the generator hands
// out next.
QString TakenNextKeyMessage(const TGeneratorLink &link, qint64 key);
