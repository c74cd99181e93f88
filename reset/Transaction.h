#pragma once

class QSqlDatabase;

// The connection's one transaction. Qt's driver keeps the transaction handle
// inside the connection; this object knows whether one is active, so that the
// connection is never closed under an open transaction (Firebird refuses to
// detach then, and Qt ignores the refusal, leaking the attachment).
class TTransaction
{
public:
    explicit TTransaction(QSqlDatabase *database) : Database(database) {}

    void StartTransaction();
    void Commit();
    bool InTransaction() const { return Active; }

    // Ends a transaction left active by a failed step. It commits, as the
    // connection's close is meant to: nothing has been written at that point,
    // because the write is the last statement before the regular commit.
    void EndBeforeClose() noexcept;

private:
    QSqlDatabase *Database;
    bool Active = false;
};
