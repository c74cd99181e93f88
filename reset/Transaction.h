#pragma once

#include <firebird/Interface.h>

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
};

// One transaction of an attachment. One that is still active when the object
// ends is rolled back: nothing of it is committed unless Commit() is called.
class TTransaction
{
public:
    TTransaction(const TAttachment &attachment, TTransactionKind kind);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    void Commit();

    Firebird::ITransaction *Handle() const { return Transaction; }

private:
    Firebird::ITransaction *Transaction = nullptr;
};
