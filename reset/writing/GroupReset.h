#pragma once

#include "LinkDiscovery.h"
#include "LinkOutcome.h"

#include <QList>

#include <optional>

class TAttachment;
struct TDatabaseFacts;

// A group is a generator and the links it feeds, in one table or several.
// The clinic's seven are groups of one, whose keys are read over the whole
// table and whose generator is lowered when ahead, as WholeTableGroup makes
// them.

// Puts a group's generator in line with the largest key of all its tables,
// on an attachment the caller holds, with one move that loses no key another
// connection takes meanwhile. Every table is guarded, or reserved, in one
// transaction before any is read: another connection's pending change to any
// of them refuses the reset with the generator not moved. Each table is read
// as ReadDiscoveredLink reads it. Behind, the generator is raised with
// GEN_ID, an identity's restarted with RestartIdentity. Aligned, or ahead, it
// is left alone, except that ahead asks to lower the generator of a single
// link: that takes the whole table's largest key, and lowers only with the
// table taken from every writer.
//
// The first group of a run learns the database's facts, for all of the
// run's links, in its own transaction; the run's links include the group's.
// Fills outcome as it goes, and raises a TError on failure, with the
// generator not moved; or a TMoveInDoubt when the call that moves it fails,
// with outcome.Generator.Maximum the value it was to be moved to.
void ResetGeneratorGroup(const TAttachment &attachment, const QList<TGeneratorLink> &runLinks,
                         std::optional<TDatabaseFacts> &facts, const QList<TDiscoveredLink> &group,
                         TAheadGenerator ahead, TGroupOutcome &outcome);

// The group of one of the clinic's seven: no index is known to it, so its
// table is read whole.
QList<TDiscoveredLink> WholeTableGroup(const TGeneratorLink &link);
