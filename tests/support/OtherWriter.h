#pragma once

#include "Attachment.h"
#include "ClientStatus.h"
#include "Statement.h"
#include "Transaction.h"

#include <optional>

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
