#pragma once

#include "LinkDiscovery.h"
#include "LinkState.h"
#include "Statement.h"

#include <optional>

class TAttachment;
class TTransaction;
struct TDatabaseFacts;

// ReadKeyMaximum, in a guarded transaction: a row that another connection
// has changed and not yet committed raises a TError that says so.
TColumnValue GuardedMaximum(const TAttachment &attachment, const TTransaction &transaction,
                            const TDatabaseFacts &facts, const TGeneratorLink &link,
                            std::optional<qint64> above = std::nullopt);

// The value above which ReadDiscoveredLink reads link's keys, where the
// generator holds generatorValue: through an ascending index on the key from
// the generator up, the whole table (empty) elsewhere.
std::optional<qint64> KeysReadAbove(const TDiscoveredLink &link, qint64 generatorValue);

// Fills reading, whose generator is already read, from maximum: the largest
// of link's keys above above, or of them all without it. Raises a TError for
// a key that no generator value can come from.
void TakeKeyMaximum(const TColumnValue &maximum, const TDiscoveredLink &link,
                    std::optional<qint64> above, TLinkReading &reading);

// Reads link's keys from the value of generator, read before in the same
// transaction, up where an ascending index allows, the whole table
// elsewhere; facts were read for link. Raises a TError when a read fails.
// Reads link's generator, and its keys as ReadDiscoveredLink does, in one
// call to the server where its whole table is read. Empty where the keys are
// read from the generator's value up, which must be known first, and where
// that call fails other than by a lost connection: read one after the other,
// each read then fails in its own words.
std::optional<TLinkReading> ReadGeneratorWithWholeTable(const TAttachment &attachment,
                                                        const TTransaction &transaction,
                                                        const TDatabaseFacts &facts,
                                                        const TDiscoveredLink &link);

TLinkReading ReadDiscoveredLink(const TAttachment &attachment, const TTransaction &transaction,
                                const TDatabaseFacts &facts, const TDiscoveredLink &link,
                                const TGeneratorReading &generator);
