#include "Contenders.h"

#include "BenchConnection.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <stdexcept>

namespace
{

[[noreturn]] void Fail(const char *step, const QSqlError &error)
{
    throw std::runtime_error(std::string(step) + ": " + error.text().toStdString());
}

} // namespace

TFloorReset::TFloorReset()
    : ConnectionName(UniqueBenchConnectionName()),
      Database(QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), ConnectionName))
{
    Database.setUserName(QStringLiteral("sysdba"));
    Database.setPassword(QStringLiteral("vobrexilt"));
}

TFloorReset::~TFloorReset()
{
    Database = QSqlDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
}

void TFloorReset::Run(const QString &path)
{
    Database.setDatabaseName(path);
    if (!Database.open())
        Fail("floor attach", Database.lastError());
    if (!Database.transaction())
        Fail("floor transaction", Database.lastError());
    {
        QSqlQuery query(Database);
        query.setForwardOnly(true);
        for (const TGeneratorTarget &target : GeneratorTargets) {
            if (!query.exec(target.ReadStatement) || !query.next())
                Fail("floor read", query.lastError());
            const qint64 value = query.value(0).toLongLong();
            if (!query.exec(target.WritePrefix + QString::number(value)))
                Fail("floor write", query.lastError());
        }
    }
    if (!Database.commit())
        Fail("floor commit", Database.lastError());
    Database.close();
}

TIsqlPeer::TIsqlPeer(const QString &path, int rows)
{
    if (!Script.open())
        throw std::runtime_error("cannot write the isql-fb script");
    QTextStream out(&Script);
    out << "connect '" << path << "' user 'SYSDBA' password 'vobrexilt';\n";
    for (const TGeneratorTarget &target : GeneratorTargets)
        out << target.ReadStatement << ";\n" << target.WritePrefix << rows << ";\n";
    out << "commit;\n";
    out.flush();
    Script.close();
}

void TIsqlPeer::Run()
{
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b"),
                                           QStringLiteral("-i"), Script.fileName()});
    if (!isql.waitForFinished(-1) || isql.exitStatus() != QProcess::NormalExit ||
        isql.exitCode() != 0)
        throw std::runtime_error("isql-fb failed");
}

std::array<qint64, GeneratorTargetCount> RewindGenerators(const QString &path)
{
    TBenchConnection connection(path);
    std::array<qint64, GeneratorTargetCount> found{};
    for (int index = 0; index < GeneratorTargetCount; ++index) {
        const QString &generator = GeneratorTargets[index].GeneratorName;
        found[index] = connection.Execute(
            QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator));
        connection.Execute(QStringLiteral("set generator %1 to 0").arg(generator));
    }
    return found;
}
