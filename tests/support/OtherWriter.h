#pragma once

#include "Attachment.h"
#include "ClientStatus.h"
#include "Statement.h"
#include "Transaction.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

// Another program's connection, writing to the database beside the code
// under test: its changes stay pending until it commits.
class TOtherWriter
{
public:
    explicit TOtherWriter(const QString &databaseName,
                          const QString &password = QStringLiteral("vobrexilt"))
        : Attachment(databaseName, TLogin{QStringLiteral("SYSDBA"), password, {}})
    {
        Transaction.emplace(Attachment, TTransactionKind::ReadWrite);
    }

    void Execute(const QString &statement)
    {
        ExecuteStatement(Attachment, *Transaction, statement);
    }
    qint64 Select(const QString &statement)
    {
        return SelectValue(Attachment, *Transaction, statement).Integer;
    }
    void Commit()
    {
        Transaction->Commit();
        Transaction.reset();
    }
    // As Delphi-style programs do: the changes are committed, and the same
    // transaction goes on.
    void CommitRetaining()
    {
        TClientStatus status;
        Transaction->Handle()->commitRetaining(&status);
    }
    void Rollback() { Transaction.reset(); }

private:
    TAttachment Attachment;
    std::optional<TTransaction> Transaction;
};

// Commits a writer's pending change after a delay, from a thread of its own,
// while the test's thread runs a reset that waits on that change. A test
// measures the reset from the moment the commit began, on this object's
// clock: measured from the test's own start, the time would also count how
// long a loaded machine took to attach.
class TDelayedCommit
{
public:
    TDelayedCommit(TOtherWriter &writer, std::chrono::milliseconds delay)
    {
        Clock.start();
        Committer = std::thread([this, &writer, delay] {
            std::this_thread::sleep_for(delay);
            CommitStartMs = Clock.elapsed();
            writer.Commit();
        });
    }
    ~TDelayedCommit() { Join(); }
    TDelayedCommit(const TDelayedCommit &) = delete;
    TDelayedCommit &operator=(const TDelayedCommit &) = delete;

    qint64 NowMs() const { return Clock.elapsed(); }
    // Once Join() has returned.
    qint64 StartMs() const { return CommitStartMs; }
    void Join()
    {
        if (Committer.joinable())
            Committer.join();
    }

private:
    QElapsedTimer Clock;
    std::atomic<qint64> CommitStartMs{-1};
    std::thread Committer;
};
