/*
 * Queries a database as SYSDBA for single values, each query in its own read-only transaction.
 * Integer and text readers underlie helpers that read generators without moving them, count the
 * other user attachments, and build an order-free checksum of each target table from its
 * catalogue-listed columns.
 */
#include "DatabaseChecker.h"

#include "Statement.h"
#include "Transaction.h"

#include <stdexcept>

namespace
{

TColumnValue Select(const TAttachment &attachment, const QString &statement)
{
    // Each query runs in its own transaction, so it sees the latest commits
    // and a fresh snapshot of the monitoring tables.
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    return SelectValue(attachment, transaction, statement);
}

} // namespace

// The checker always logs in as SYSDBA, with no role.
TDatabaseChecker::TDatabaseChecker(const QString &databaseName, const QString &password)
    : Attachment(databaseName, TLogin{QStringLiteral("SYSDBA"), password, {}})
{
}

qint64 TDatabaseChecker::SingleValue(const QString &statement)
{
    const TColumnValue value = Select(Attachment, statement);
    // Only a whole number passes. A scaled numeric result, or text, throws an error that names the
    // query.
    if (value.Kind != TColumnValue::TKind::Integer || value.Scale != 0)
        throw std::runtime_error("checker query gave no integer: " + statement.toStdString());
    return value.Integer;
}

QString TDatabaseChecker::SingleText(const QString &statement)
{
    const TColumnValue value = Select(Attachment, statement);
    // Any result that is not text comes back empty. TableChecksum relies on this, since list over
    // no columns gives null.
    return value.Kind == TColumnValue::TKind::Text ? value.Text : QString();
}

qint64 TDatabaseChecker::GeneratorValue(const QString &generatorName)
{
    // Adding 0 reads the generator without moving it.
    return SingleValue(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generatorName));
}

std::array<qint64, GeneratorTargetCount> TDatabaseChecker::GeneratorValues()
{
    // The values come in the order of GeneratorTargets.
    std::array<qint64, GeneratorTargetCount> values{};
    for (int index = 0; index < GeneratorTargetCount; ++index)
        values[index] = GeneratorValue(GeneratorTargets[index].Link.GeneratorName);
    return values;
}

int TDatabaseChecker::OtherAttachments()
{
    // Counts user attachments only, leaving out system ones and the checker's own connection.
    return static_cast<int>(
        SingleValue(QStringLiteral("select count(*) from mon$attachments "
                                   "where mon$system_flag = 0 "
                                   "and mon$attachment_id <> current_connection")));
}

QStringList TDatabaseChecker::TableChecksums()
{
    QStringList checksums;
    for (const TGeneratorTarget &target : GeneratorTargets)
        checksums << TableChecksum(target.Link.TableName.toUpper());
    return checksums;
}

QString TDatabaseChecker::TableChecksum(const QString &tableName)
{
    const QString columns =
        SingleText(QStringLiteral("select cast(list(name, ',') as varchar(4000)) from ("
                                  "select trim(rdb$field_name) name from rdb$relation_fields "
                                  "where rdb$relation_name = '%1' order by rdb$field_position)")
                       .arg(tableName));
    if (columns.isEmpty())
        return tableName + QStringLiteral(": absent");
    QStringList fields;
    for (const QString &column : columns.split(QLatin1Char(',')))
        fields << QStringLiteral("coalesce(cast(\"%1\" as varchar(64)), '~')").arg(column);

    // Summing the hashes leaves out the row order, which the engine may change
    // freely; the modulus keeps the sum far from overflowing.
    return tableName + QStringLiteral(": ") +
           SingleText(QStringLiteral("select count(*) || ' rows, hash ' || "
                                     "coalesce(sum(mod(hash(%1), 4294967291)), 0) from \"%2\"")
                          .arg(fields.join(QStringLiteral(" || '|' || ")), tableName));
}

// Counts statements that are executing right now (mon$state = 1) on other attachments and contain
// the target's read statement. "containing" matches case-insensitively.
QString KeyReadingQuery(int target)
{
    // The reset may read the generator in the same statement.
    return QStringLiteral("select count(*) from mon$statements where mon$state = 1 "
                          "and mon$attachment_id <> current_connection "
                          "and mon$sql_text containing '%1'")
        .arg(GeneratorTargets[target].ReadStatement);
}
