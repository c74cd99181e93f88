#pragma once

#include "LinkDiscovery.h"
#include "LinkOutcome.h"

#include <QList>

#include <optional>

class TAttachment;
struct TDatabaseFacts;

// Puts the generator that links share, whether one link or several, in line
// with the largest key of all their tables when it is behind, with one move.
// Every table is guarded, or reserved, in one transaction before any is
// read: another connection's pending change to any of them refuses the reset
// with the generator not moved. Each table is read as ReadDiscoveredLink
// reads it. The generator moves with GEN_ID as ResetTarget moves it, an
// identity's with RestartIdentity. Aligned, or ahead, it is left alone,
// except that ahead asks to lower the generator of a single link: that
// takes the whole table's largest key and lowers it as ResetTarget does.
// runLinks and facts are as for ResetTarget. Fills outcome as it goes, and
// raises as ResetTarget does, with outcome.Generator.Maximum the value a
// TMoveInDoubt was to move the generator to.
void ResetDiscoveredGenerator(const TAttachment &attachment, const QList<TGeneratorLink> &runLinks,
                              std::optional<TDatabaseFacts> &facts,
                              const QList<TDiscoveredLink> &links, TAheadGenerator ahead,
                              TGeneratorOutcome &outcome);
