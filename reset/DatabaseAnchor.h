#pragma once

#include <QSqlDatabase>
#include <QString>

// An idle attachment, without a transaction, that keeps a database open in the
// engine for as long as it lives. When the last attachment of a database
// detaches, the engine closes the database and drops its page cache and
// metadata, and the next attach pays to open it all again: a full run, which
// attaches once per target, holds an anchor so that it pays only once.
class TDatabaseAnchor
{
public:
    // Attaches with the settings of connection, which is open at this point.
    // A failure leaves the anchor without an attachment and raises nothing:
    // the run then goes on as it would without an anchor, only slower.
    explicit TDatabaseAnchor(const QSqlDatabase &connection);
    ~TDatabaseAnchor();
    TDatabaseAnchor(const TDatabaseAnchor &) = delete;
    TDatabaseAnchor &operator=(const TDatabaseAnchor &) = delete;

private:
    const QString ConnectionName;
    QSqlDatabase Database;
};
