#pragma once

#include <QSqlDatabase>
#include <QString>

// An attachment of the benchmark's own, apart from the code it measures, held
// for the object's lifetime.
class TBenchConnection
{
public:
    explicit TBenchConnection(const QString &path);
    ~TBenchConnection();
    TBenchConnection(const TBenchConnection &) = delete;
    TBenchConnection &operator=(const TBenchConnection &) = delete;

    // Runs a statement in its own transaction; returns the first column of
    // its first row, or 0 when it returns no rows.
    qint64 Execute(const QString &statement);

private:
    const QString ConnectionName;
    QSqlDatabase Database;
};

// A unique name for a connection registered with Qt.
QString UniqueBenchConnectionName();
