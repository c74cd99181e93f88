#pragma once

#include <QtGlobal>

class TAttachment;
class TTransaction;
struct TDatabaseVersion;
struct TGeneratorLink;

// An identity column's generator belongs to the engine: only
// ALTER TABLE ... ALTER COLUMN ... RESTART WITH n moves it, to a value set
// outright and applied at commit. What n leaves changed with Firebird 4: the
// generator's value becomes n on Firebird 3, and n minus the increment from
// Firebird 4 on, so that the next key is n there and n plus the increment on
// Firebird 3.

// The n that leaves the generator at maximum, so that the next key is
// maximum plus the increment, on the engine that opens a database of
// version: an engine opens only its own on-disk structure, 12 for
// Firebird 3, 13 for Firebird 4 and 5. Raises a TError, naming link, when
// that n lies beyond the generators' range.
qint64 IdentityRestartValue(const TDatabaseVersion &version, const TGeneratorLink &link,
                            qint64 maximum, qint64 increment);

// Restarts link's identity so that the generator, which held from, ends at
// maximum: the statement, in transaction, and its commit. A DDL statement
// needs its table free of other connections' use: a server that refuses it
// raises a TError that says so in the user's words, with nothing changed.
//
// A key another connection takes meanwhile (an insert that leaves the key to
// the identity) moves the generator at once, outside any transaction, and a
// value set outright would hand it out again. So transaction must hold
// link's table reserved, which keeps new inserts out until it ends, and the
// generator is read again, in a transaction of its own, just before the
// commit: moved from `from`, the transaction is rolled back and a TError says
// why. Only a key drawn in the instant between that look and the commit, a
// round trip long, escapes it; the insert that drew it then waits for the
// table, and its key lies below maximum unless the generator, behind until
// then, had passed maximum in that instant.
// Returns the generator's value after the commit.
qint64 RestartIdentity(const TAttachment &attachment, TTransaction &transaction,
                       const TGeneratorLink &link, qint64 from, qint64 maximum, qint64 increment);
