#include "DatabaseChecker.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <stdexcept>

namespace
{

QString UniqueCheckerName()
{
    static std::atomic<int> counter = 0;
    return QStringLiteral("checker-%1").arg(++counter);
}

} // namespace

TDatabaseChecker::TDatabaseChecker(const QString &databaseName, const QString &password)
    : ConnectionName(UniqueCheckerName()),
      Database(QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), ConnectionName))
{
    Database.setDatabaseName(databaseName);
    Database.setUserName(QStringLiteral("SYSDBA"));
    Database.setPassword(password);
    if (!Database.open())
        throw std::runtime_error("checker cannot attach: " +
                                 Database.lastError().text().toStdString());
}

TDatabaseChecker::~TDatabaseChecker()
{
    Database.close();
    Database = QSqlDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
}

qint64 TDatabaseChecker::SingleValue(const QString &statement)
{
    // Each query runs in its own transaction, so it sees the latest commits
    // and a fresh snapshot of the monitoring tables.
    QSqlQuery query(Database);
    if (!query.exec(statement) || !query.next())
        throw std::runtime_error("checker query failed: " + query.lastError().text().toStdString());
    return query.value(0).toLongLong();
}

qint64 TDatabaseChecker::GeneratorValue(const QString &generatorName)
{
    return SingleValue(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generatorName));
}

std::array<qint64, GeneratorTargetCount> TDatabaseChecker::GeneratorValues()
{
    std::array<qint64, GeneratorTargetCount> values{};
    for (int index = 0; index < GeneratorTargetCount; ++index)
        values[index] = GeneratorValue(GeneratorTargets[index].GeneratorName);
    return values;
}

int TDatabaseChecker::OtherAttachments()
{
    return static_cast<int>(
        SingleValue(QStringLiteral("select count(*) from mon$attachments "
                                   "where mon$system_flag = 0 "
                                   "and mon$attachment_id <> current_connection")));
}

QStringList TDatabaseChecker::TableChecksums()
{
    QStringList checksums;
    for (const TGeneratorTarget &target : GeneratorTargets)
        checksums << TableChecksum(target.TableName.toUpper());
    return checksums;
}

QString TDatabaseChecker::TableChecksum(const QString &tableName)
{
    QSqlQuery columns(Database);
    if (!columns.exec(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                     "where rdb$relation_name = '%1' order by rdb$field_position")
                          .arg(tableName)))
        throw std::runtime_error("checker query failed: " +
                                 columns.lastError().text().toStdString());
    QStringList fields;
    while (columns.next())
        fields << QStringLiteral("coalesce(cast(\"%1\" as varchar(64)), '~')")
                      .arg(columns.value(0).toString());
    if (fields.isEmpty())
        return tableName + QStringLiteral(": absent");

    // Summing the hashes leaves out the row order, which the engine may change
    // freely; the modulus keeps the sum far from overflowing.
    QSqlQuery sums(Database);
    if (!sums.exec(QStringLiteral("select count(*), coalesce(sum(mod(hash(%1), 4294967291)), 0) "
                                  "from \"%2\"")
                       .arg(fields.join(QStringLiteral(" || '|' || ")), tableName)) ||
        !sums.next())
        throw std::runtime_error("checker query failed: " + sums.lastError().text().toStdString());
    return QStringLiteral("%1: %2 rows, hash %3")
        .arg(tableName, sums.value(0).toString(), sums.value(1).toString());
}
