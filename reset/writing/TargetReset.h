#pragma once

#include "LinkOutcome.h"

#include <QList>

#include <memory>
#include <optional>

class TAttachment;
class TTransaction;
struct TDatabaseFacts;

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

// A step of a reset, for resets of other kinds too.

// NEXT VALUE FOR then steps down into the keys the table holds: no value of
// the generator makes the inserts work. Raises a TError that says so.
void RequireRisingIncrement(const TGeneratorLink &link, std::optional<qint64> increment);
