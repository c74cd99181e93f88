#pragma once

#include "KeyHeadroom.h"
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
    // run downwards, or several generators feed the column.
    Undetermined,
};

// The status of state, which plan and headroom, where known, describe
// further; empty where the generator or the keys could not be read.
std::optional<TCheckStatus> CheckStatusOf(const TLinkState &state,
                                          const std::optional<TPlannedLink> &plan,
                                          const std::optional<TKeyHeadroom> &headroom);

// Why every insert into link's table fails already: its generator holds
// value, past the largest key the column's type holds (headroom exhausted).
// maximum is the table's largest key, empty where only keys below the
// generator exist.
QString ExhaustedColumnMessage(const TGeneratorLink &link, const TKeyHeadroom &headroom,
                               qint64 value, std::optional<qint64> maximum);
