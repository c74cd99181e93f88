/*
 * Gathers the benchmark's contenders besides the program's own reset, and the checks between runs.
 * The floor drives the program's client code through one attachment and one transaction. The
 * isql-fb peer runs a prepared script as a separate process. The rewind reads each generator and
 * sets it to 0. CheckAndRewind expects a run to have left every generator at rows, and puts them
 * all back to 0 for the next run.
 */
#include "Contenders.h"

#include "Attachment.h"
#include "DatabaseFacts.h"
#include "GeneratorCheck.h"
#include "GeneratorMove.h"
#include "GeneratorRead.h"
#include "GeneratorTargets.h"
#include "KeyValue.h"
#include "Statement.h"
#include "Transaction.h"

#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>

void RunFloor(const QString &databaseName)
{
    TAttachment attachment(databaseName, ClinicLogin());
    TTransaction transaction(attachment, TTransactionKind::Guarded);
    const QList<TGeneratorLink> links = ClinicLinks();
    const TDatabaseFacts facts = ReadDatabaseFacts(attachment, transaction, links);
    for (const TGeneratorLink &link : links) {
        // For each link, it reads the key maximum together with the generator's columns and raises
        // the generator from what it read. All of this happens inside the single transaction
        // committed after the loop.
        const TValueWithIntegers read = ReadKeyMaximumAlongside(
            attachment, transaction, facts, link, GeneratorColumns(attachment, link));
        RaiseGenerator(attachment, transaction, link, read.Integers[0].value_or(0),
                       GeneratorValueOf(read.Value, link));
    }
    transaction.Commit();
    attachment.Detach();
}

TIsqlPeer::TIsqlPeer(const QString &databaseName, int rows)
{
    if (!Script.open())
        throw std::runtime_error("cannot write the isql-fb script");
    QTextStream out(&Script);
    out << "connect '" << databaseName << "' user 'SYSDBA' password 'vobrexilt';\n";
    for (const TGeneratorTarget &target : GeneratorTargets)
        out << target.ReadStatement << ";\n" << target.WritePrefix << rows << ";\n";
    out << "commit;\n";
    out.flush();
    // Closed so that the whole script is on disk before isql-fb reads it; the QTemporaryFile
    // member keeps the file for as long as the peer exists.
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

std::array<qint64, GeneratorTargetCount> RewindGenerators(const QString &databaseName)
{
    TAttachment attachment(databaseName, ClinicLogin());
    TTransaction transaction(attachment, TTransactionKind::ReadWrite);
    std::array<qint64, GeneratorTargetCount> found{};
    for (int index = 0; index < GeneratorTargetCount; ++index) {
        const QString &generator = GeneratorTargets[index].Link.GeneratorName;
        // gen_id with a step of 0 reads the generator without changing it.
        found[index] =
            SelectValue(attachment, transaction,
                        QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator))
                .Integer;
        ExecuteStatement(attachment, transaction,
                         QStringLiteral("set generator %1 to 0").arg(generator));
    }
    transaction.Commit();
    attachment.Detach();
    return found;
}

void CheckAndRewind(const QString &databaseName, int rows)
{
    // The rewind comes before the check, so the generators are back at 0 even when this raises.
    // With rows 1000 and one table left at 999, the message reports 999.
    const auto found = RewindGenerators(databaseName);
    const auto wrong =
        std::find_if(found.begin(), found.end(), [rows](qint64 value) { return value != rows; });
    if (wrong != found.end())
        throw std::runtime_error("a run left a generator at " + std::to_string(*wrong));
}
