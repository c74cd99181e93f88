/*
 * Opens a Firebird attachment of its own through Qt's QIBASE driver, under a connection name no
 * other object in the process shares. It runs single statements on it that yield one number, and
 * unregisters that name when the object is destroyed.
 */
#include "BenchConnection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <stdexcept>

QString UniqueBenchConnectionName()
{
    // Static and atomic, so no two calls in the process get the same name, even from different
    // threads; the first name handed out is bench-1.
    static std::atomic<int> counter = 0;
    return QStringLiteral("bench-%1").arg(++counter);
}

TBenchConnection::TBenchConnection(const QString &path)
    : ConnectionName(UniqueBenchConnectionName()),
      Database(QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), ConnectionName))
{
    Database.setDatabaseName(path);
    Database.setUserName(QStringLiteral("SYSDBA"));
    Database.setPassword(QStringLiteral("vobrexilt"));
    if (!Database.open())
        throw std::runtime_error("cannot attach: " + Database.lastError().text().toStdString());
}

TBenchConnection::~TBenchConnection()
{
    Database.close();
    // The handle is dropped before removeDatabase, so that this object holds no reference to the
    // connection while Qt removes it.
    Database = QSqlDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
}

qint64 TBenchConnection::Execute(const QString &statement)
{
    QSqlQuery query(Database);
    query.setForwardOnly(true);
    if (!query.exec(statement))
        throw std::runtime_error("statement failed: " + query.lastError().text().toStdString());
    return query.next() ? query.value(0).toLongLong() : 0;
}
