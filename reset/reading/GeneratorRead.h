#pragma once

#include "LinkPlan.h"
#include "LinkState.h"

#include <QList>

class TAttachment;
class TTransaction;
struct TDatabaseFacts;
struct TDatabaseVersion;

// The two columns of a select from RDB$DATABASE that read link's generator:
// its value and its increment.
QStringList GeneratorColumns(const TAttachment &attachment, const TGeneratorLink &link);

// Reads link's generator in one call to the server, in the transaction given.
TGeneratorReading ReadGenerator(const TAttachment &attachment, const TTransaction &transaction,
                                const TGeneratorLink &link);

// Generators' own increments and identity columns came with Firebird 3's
// on-disk structure; before it the catalogue has no such columns.
bool HasFirebird3Catalogue(const TDatabaseVersion &version);

enum class TCheckDepth { Generators, GeneratorsAndKeys };

// Reads what depth asks for of each link, in the transaction given; the key
// column's identity comes from facts, read for these links. A link that
// cannot be read keeps its Error and the others are still read.
QList<TLinkState> ReadGeneratorStates(const TAttachment &attachment,
                                      const TTransaction &transaction, const TDatabaseFacts &facts,
                                      const QList<TGeneratorLink> &links, TCheckDepth depth);

// Reads each link of found, in the transaction given: the generators
// together, then each link's keys from its generator's value up where an
// ascending index allows, the whole table elsewhere, in one call to the
// server for each link. The key columns' types are those discovery read. A
// link that cannot be read keeps its Error and the others are still read.
QList<TLinkState> ReadFoundLinkStates(const TAttachment &attachment,
                                      const TTransaction &transaction, const TFoundLinks &found);
