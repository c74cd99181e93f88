#pragma once

#include "LinkState.h"

#include <QList>

// What becomes of a generator above its table's largest key.
enum class TAheadGenerator {
    Lower, // lowered to the largest key where that is safe
    Keep,  // its numbers may be held back on purpose
};

// The reset of a group: a generator and the links it feeds.
struct TGroupOutcome {
    // As for one link: Link is the first link's, Maximum the largest key of
    // all their tables, After the generator's value once it was reset.
    TLinkState Generator;
    // One for each link, in order, with what was read of its own table:
    // Maximum, EmptyTable and Read.
    QList<TLinkState> Links;
};

// Each link's outcome: the generator's, with its own table's largest key and
// the read that found it.
QList<TLinkState> LinkOutcomes(const TGroupOutcome &outcome);
