#pragma once

#include "LinkDiscovery.h"

#include <QList>

#include <optional>

class TAttachment;
class TTransaction;

// The key a link's generator hands its column next, as the database holds
// it at the moment of the read.
struct TNextKey {
    // Its value plus the column's step; empty where that lies beyond a
    // generator's range.
    std::optional<qint64> Key;
    bool Taken = false; // the column holds it already: the next insert fails
    // Why it could not be read, in the server's words: the generator or the
    // table may not be used by this login, for one.
    QString Error;
};

// Whether a link's column can be asked for a key: a type whose values
// compare with whole numbers.
bool HoldsWholeNumbers(const TDiscoveredLink &link);

// For each link, the key its generator hands out next and whether the
// column holds it already: one indexed lookup each, read on the server from
// the generator's value as it is now, for many links in one call. Links
// whose column HoldsWholeNumbers denies get an empty TNextKey. A statement
// that fails is read again a link at a time, so that only the links that
// cannot be read get their Error.
QList<TNextKey> ReadNextKeys(const TAttachment &attachment, const TTransaction &transaction,
                             const QList<TDiscoveredLink> &links);
