#pragma once

#include "GeneratorLink.h"
#include "LinkFacts.h"
#include "Statement.h"

#include <QList>

#include <optional>
#include <utility>

class TAttachment;
class TTransaction;

// The form in which the server sends the largest value of a key column of
// column's type, or empty for a type that no generator value can come from.
std::optional<TWantedForm> WantedFormOf(const TLinkFacts &column);

// The value a reset gets for such a type, for the reset's own message.
TColumnValue UnreadableValueOf(const TLinkFacts &column);

// What a run learns of a database once, in the first transaction it starts.
struct TDatabaseFacts {
    // The server runs every read committed transaction in read consistency
    // (Firebird 4 and 5 by default): a read neither waits for nor sees other
    // connections' pending changes, whatever the transaction asks for.
    bool ReadConsistency = false;
    // The authentication plugin the server took this attachment's login
    // with; asked only where read consistency is, Firebird 4 on.
    QString AuthPlugin;
    // The key column of each link asked for, in the order asked: its type,
    // and its identity where asked for; empty where the catalogue has no
    // such column, and the read then fails with the server's own words.
    QList<std::pair<TGeneratorLink, std::optional<TLinkFacts>>> KeyColumns;

    // The key column of a link the facts were read for; empty for any other.
    std::optional<TLinkFacts> KeyColumnOf(const TGeneratorLink &link) const;
};

// One call to the server for every 200 links, and one at least. Identity
// columns exist from Firebird 3 on; asking for them elsewhere is an error.
TDatabaseFacts ReadDatabaseFacts(const TAttachment &attachment, const TTransaction &transaction,
                                 const QList<TGeneratorLink> &links, bool withIdentity = false);

// The statement that reads the largest key of link's table, in dialect; with
// above, the largest of the keys above it.
QString KeyMaximumStatement(const TGeneratorLink &link, unsigned dialect,
                            std::optional<qint64> above = std::nullopt);

// The largest key of link's table, read as the reset and the check read it:
// KeyMaximumStatement, the value sent in a form that keeps it exact. With
// above, only the keys above it count: an index on the key then spares the
// read the rest of the table.
TColumnValue ReadKeyMaximum(const TAttachment &attachment, const TTransaction &transaction,
                            const TDatabaseFacts &facts, const TGeneratorLink &link,
                            std::optional<qint64> above = std::nullopt);

// ReadKeyMaximum of the whole table, and in the same call to the server the
// whole numbers of alongside, columns of a select from RDB$DATABASE.
TValueWithIntegers ReadKeyMaximumAlongside(const TAttachment &attachment,
                                           const TTransaction &transaction,
                                           const TDatabaseFacts &facts, const TGeneratorLink &link,
                                           const QStringList &alongside);
