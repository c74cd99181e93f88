#pragma once

#include "AbortableAttachment.h"
#include "GeneratorLink.h"
#include "LinkPlan.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class TTransaction;
struct TDatabaseFacts;

enum class TGeneratorStatus {
    Behind,  // the generator is below the largest key: the next inserts collide
    Aligned, // the generator is at the largest key
    Ahead,   // the generator is above it: a gap in the keys, and harmless
};

// How a link's keys were read.
enum class TKeyRead {
    // Only the keys from the generator's value up, through an ascending
    // index on the key: the cost grows with the keys above the generator,
    // not with the table. Firebird reads MAX through an ascending index
    // only forwards, so a plain MAX reads every row.
    FromGenerator,
    // The whole table: the key has no active ascending index, or the
    // generator holds no value above 0, where an empty table must be told
    // from one whose keys all lie below it.
    WholeTable,
};

// What one link's generator and table hold. A value that could not be read
// is empty, and Error says why, in the reset's own words.
struct TGeneratorState {
    TGeneratorLink Link;
    std::optional<qint64> Value; // gen_id(generator, 0)
    // RDB$GENERATOR_INCREMENT; empty also where the database keeps none, as
    // before Firebird 3, where NEXT VALUE FOR steps by 1.
    std::optional<qint64> Increment;
    std::optional<qint64> Maximum; // the value a reset would give the generator
    // Set once the keys were read. Read from the generator up, Maximum is
    // known only where a key lies at or above the generator's value: without
    // it every key lies below, and the generator is ahead.
    std::optional<TKeyRead> Read;
    // The table holds no key: Maximum is the 0 that a reset gives the
    // generator, not a key of the table.
    bool EmptyTable = false;
    // The key column is an identity column: its inserts take keys from the
    // identity's own generator, and resetting this one does not help them.
    bool IdentityKey = false;
    QString Error;

    std::optional<TGeneratorStatus> Status() const;
    // NEXT VALUE FOR then hands out the same key again and again, and a reset
    // does not change that.
    bool ZeroIncrement() const { return Increment == 0; }
    // NEXT VALUE FOR then steps down into the keys the table holds: the
    // inserts fail whatever the generator's value.
    bool NegativeIncrement() const { return Increment && *Increment < 0; }
};

// What a generator holds: gen_id(generator, 0), and its increment where the
// catalogue keeps one (from Firebird 3 on).
struct TGeneratorReading {
    qint64 Value = 0;
    std::optional<qint64> Increment;
};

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
QList<TGeneratorState> ReadGeneratorStates(const TAttachment &attachment,
                                           const TTransaction &transaction,
                                           const TDatabaseFacts &facts,
                                           const QList<TGeneratorLink> &links, TCheckDepth depth);

// Reads each link of found, in the transaction given: the generators
// together, then each link's keys from its generator's value up where an
// ascending index allows, the whole table elsewhere, in one call to the
// server for each link. The key columns' types are those discovery read. A
// link that cannot be read keeps its Error and the others are still read.
QList<TGeneratorState> ReadFoundLinkStates(const TAttachment &attachment,
                                           const TTransaction &transaction,
                                           const TFoundLinks &found);

// Reads generators and their tables without changing anything: one
// attachment and one read-only transaction for each call.
class TGeneratorCheck
{
public:
    // Loads the database client; raises a TError when it cannot.
    explicit TGeneratorCheck(TLogin login = {});
    TGeneratorCheck(const TGeneratorCheck &) = delete;
    TGeneratorCheck &operator=(const TGeneratorCheck &) = delete;

    // Value, increment and maximum of each of the links, in that order. The
    // maximum is read as the reset reads it. A link that cannot be read keeps
    // its Error and the others are still read; a database that cannot be
    // reached at all raises a TError.
    QList<TGeneratorState> CheckGenerators(const QString &databaseName,
                                           const QList<TGeneratorLink> &links);

    // The links the database's catalogue shows, on an attachment of its own.
    TFoundLinks FindLinks(const QString &databaseName);
    // The links the catalogue shows, each read as ReadFoundLinkStates reads
    // them, on one attachment and in one transaction.
    std::pair<TFoundLinks, QList<TGeneratorState>> CheckFoundLinks(const QString &databaseName);

    // Callable from any thread: ends the call that is running, which then
    // raises "Controllo interrotto", as does every later call.
    void Abort() noexcept { AbortSwitch.Abort(); }

private:
    // Runs read on the database's attachment, in one read-only transaction.
    template <typename TRead> auto Read(const QString &databaseName, const TRead &read);

    const TLogin Login;
    TAbortSwitch AbortSwitch{QStringLiteral("Controllo interrotto")};
    TAbortableAttachment Attachment{AbortSwitch};
};
