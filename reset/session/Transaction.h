#pragma once

#include <QList>
#include <QString>

#include <optional>

// The client's own interfaces stay out of this header: those who call
// Handle() include <firebird/Interface.h> themselves.
namespace Firebird
{
class ITransaction;
} // namespace Firebird

class TAttachment;

// How long a read waits for another connection's uncommitted change to the
// rows it meets before it gives up with a lock conflict.
constexpr int LockTimeoutSeconds = 5;

enum class TTransactionKind {
    // Read committed, without stepping past row versions that are not yet
    // committed: a read meets another connection's pending change to the
    // table, waits for it up to the lock timeout, then fails with a lock
    // conflict. A change committed (also with "commit retaining") reads
    // normally.
    Guarded,
    // Reads the latest committed data and writes nothing.
    ReadOnly,
    // Reads and writes the latest committed data, waiting on locks.
    ReadWrite,
    // Reads and writes the latest committed data, and never waits: a table
    // it reserves must be free of writers the moment it starts.
    NoWait,
};

// A table the transaction takes for itself before it starts: no other
// transaction that writes to it may still be open, committed with
// "commit retaining" or not. A server that runs every read committed
// transaction in read consistency gives a read no other way to wait for
// pending changes. Start waits up to the lock timeout for such writers.
struct TReservedTable {
    QString Name; // as the catalogue holds it
};

// One transaction of an attachment. One that is still active when the object
// ends is rolled back: nothing of it is committed unless Commit() is called.
class TTransaction
{
public:
    TTransaction(const TAttachment &attachment, TTransactionKind kind,
                 const std::optional<TReservedTable> &reserved = std::nullopt);
    // Takes every one of the tables at once, or none.
    TTransaction(const TAttachment &attachment, TTransactionKind kind,
                 const QList<TReservedTable> &reserved);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    void Commit();

    Firebird::ITransaction *Handle() const { return Transaction; }

private:
    Firebird::ITransaction *Transaction = nullptr;
};
