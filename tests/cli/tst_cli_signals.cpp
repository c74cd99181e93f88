#include "CliTestSupport.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "OtherWriter.h"
#include "SilentListener.h"
#include "TestServer.h"
#include "TimedExit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <array>
#include <csignal>
#include <list>

#include <sys/syscall.h>

// Ctrl-C, or a SIGTERM from a script's timeout, in the middle of a run: the
// program ends within its grace period of 3 s, with the status a shell
// expects, and its report still tells what the run did. The server of this
// test is its own, so that the test can freeze it.
class TestCliSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void interruptedRunKeepsItsReport_data();
    void interruptedRunKeepsItsReport();
    void attachThatCannotBeAborted();
    void signalWhileReadingStandardInput_data();
    void signalWhileReadingStandardInput();

private:
    TTestServer Server{QStringLiteral("fb3"), "SETGEN_FROZEN_SERVER_DIR"};
    pid_t ServerPid = 0;
};

namespace
{

constexpr int GracePeriodMs = 3000;
const QString Interrupted = QStringLiteral("Reimpostazione interrotta");
const QString InterruptedLine = QStringLiteral(
    "Interrotto da un segnale: i database che non compaiono sopra non sono stati elaborati.\n");

// A database whose reset waits on another connection's pending insert into
// the table of target Waiting, once the targets before it are reset.
struct TWaitingDatabase {
    QString Name;
    int Waiting = 0;
};

// Until the reset's read of the table waits: the targets before it are then
// reset, and the program has been told so. Seeing their generators at the
// maximum is not enough: the server has committed before it answers. False
// when the wait was never seen.
bool WaitUntilReadWaits(const TWaitingDatabase &database)
{
    TDatabaseChecker checker(database.Name);
    const QString waitingRead =
        QStringLiteral("select count(*) from mon$statements where mon$state = 1 "
                       "and mon$attachment_id <> current_connection "
                       "and mon$sql_text containing 'from %1'")
            .arg(GeneratorTargets[database.Waiting].Link.TableName);
    const QDeadlineTimer deadline(30000);
    while (checker.SingleValue(waitingRead) == 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Until one of the program's threads waits in a read of its standard input,
// as the kernel shows it: the read's system call, and descriptor 0.
bool WaitUntilReadingStandardInput(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QByteArray readOfStandardInput = QByteArray::number(SYS_read) + " 0x0 ";
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile syscall(tasks.filePath(task + QStringLiteral("/syscall")));
            if (syscall.open(QIODevice::ReadOnly) &&
                syscall.readAll().startsWith(readOfStandardInput))
                return true;
        }
        QThread::msleep(20);
    }
    return false;
}

// Every run of these tests ends by EndBySignal, whose time counts.
void StartTimed(QProcess &cli, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    TimedExit::LeaveOutLeakScan(environment);
    cli.setProcessEnvironment(environment);
    cli.start(CliProgram(), arguments);
}

// Sends the signal and waits for the program, which must end within the
// grace period with 128 + the signal's number and nothing on standard error.
void EndBySignal(QProcess &cli, int signalNumber)
{
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(static_cast<pid_t>(cli.processId()), signalNumber), 0);
    QVERIFY(cli.waitForFinished(30000));
    QVERIFY2(timer.elapsed() < GracePeriodMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 128 + signalNumber);
    QCOMPARE(cli.readAllStandardError(), QByteArray());
}

// Each signal test is run with both signals, and both kinds of report.
void AddSignalRows()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("json");

    QTest::newRow("SIGTERM, JSON") << int(SIGTERM) << true;
    QTest::newRow("SIGINT, text") << int(SIGINT) << false;
}

} // namespace

void TestCliSignals::initTestCase()
{
    QVERIFY2(Server.IsRunning(), "the test server is not running");
    QFile pidFile(qEnvironmentVariable("SETGEN_FROZEN_SERVER_DIR") + QStringLiteral("/pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    ServerPid = static_cast<pid_t>(pidFile.readAll().trimmed().toInt());
    QVERIFY(ServerPid > 0);
}

void TestCliSignals::interruptedRunKeepsItsReport_data()
{
    AddSignalRows();
}

// Two databases at once wait on pending inserts, into the third table of
// one and the fifth of the other, and a third database waits for a worker.
// The server is frozen before the signal: the abort must reach both
// attachments without the server's help.
void TestCliSignals::interruptedRunKeepsItsReport()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, json);
    const std::array<TWaitingDatabase, 2> waiting{
        {{Server.NewDatabase(TFixtureSchema::Standard()), 2},
         {Server.NewDatabase(TFixtureSchema::Standard()), 4}}};
    const QString notStarted = Server.NewDatabase(TFixtureSchema::Standard());
    std::list<TOtherWriter> writers;
    for (const TWaitingDatabase &database : waiting) {
        const TGeneratorTarget &target = GeneratorTargets[database.Waiting];
        writers.emplace_back(database.Name)
            .Execute(QStringLiteral("insert into %1 (%2, payload) values (5000, 'x')")
                         .arg(target.Link.TableName, target.Link.KeyColumn));
    }

    QProcess cli;
    QStringList arguments{QStringLiteral("reset"), QStringLiteral("--jobs"), QStringLiteral("2"),
                          waiting[0].Name,         waiting[1].Name,          notStarted};
    if (json)
        arguments << QStringLiteral("--json");
    StartTimed(cli, arguments);
    QVERIFY(cli.waitForStarted());
    for (const TWaitingDatabase &database : waiting)
        QVERIFY2(WaitUntilReadWaits(database), qPrintable(database.Name));
    QCOMPARE(::kill(ServerPid, SIGSTOP), 0);
    {
        const auto thaw = qScopeGuard([this] { ::kill(ServerPid, SIGCONT); });
        EndBySignal(cli, signalNumber);
    }
    if (QTest::currentTestFailed())
        return;

    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    if (json) {
        const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8());
        QVERIFY2(document.isObject(), qPrintable(out));
        QCOMPARE(document[QLatin1String("interrupted")], QJsonValue(true));
        const QJsonArray databases = document[QLatin1String("databases")].toArray();
        QCOMPARE(databases.size(), 2);
        for (int position = 0; position < 2; ++position) {
            const int failed = waiting[position].Waiting;
            const QJsonObject database = databases[position].toObject();
            QCOMPARE(database[QLatin1String("database")].toString(), waiting[position].Name);
            QCOMPARE(database[QLatin1String("error")].toString(),
                     GeneratorTargets[failed].Caption + QStringLiteral(": ") + Interrupted);
            const QJsonArray targets = database[QLatin1String("targets")].toArray();
            QCOMPARE(targets.size(), GeneratorTargetCount);
            for (int index = 0; index < GeneratorTargetCount; ++index) {
                const QJsonValue after = index < failed
                                             ? QJsonValue(TFixtureSchema::StandardMaximum(index))
                                             : QJsonValue(QJsonValue::Null);
                QCOMPARE(targets[index][QLatin1String("after")], after);
                QCOMPARE(targets[index][QLatin1String("error")],
                         index == failed ? QJsonValue(Interrupted) : QJsonValue(QJsonValue::Null));
            }
        }
    } else {
        const QStringList sections = out.split(QStringLiteral("\n\n"));
        QCOMPARE(sections.size(), 3);
        for (int position = 0; position < 2; ++position) {
            const int failed = waiting[position].Waiting;
            const QStringList lines = sections[position].split(QLatin1Char('\n'));
            QCOMPARE(lines.value(0), QStringLiteral("Database: ") + waiting[position].Name);
            for (int index = 0; index < GeneratorTargetCount; ++index) {
                const QString outcome = index < failed    ? QStringLiteral("reimpostato")
                                        : index == failed ? QStringLiteral("errore")
                                                          : QStringLiteral("non eseguito");
                QVERIFY2(lines.value(2 + index).endsWith(QStringLiteral("  ") + outcome),
                         qPrintable(out));
            }
            QCOMPARE(lines.value(2 + GeneratorTargetCount),
                     QStringLiteral("Errore: %1: %2")
                         .arg(GeneratorTargets[failed].Caption, Interrupted));
        }
        QCOMPARE(sections[2], InterruptedLine);
    }

    for (TOtherWriter &writer : writers)
        writer.Rollback();
    for (const TWaitingDatabase &database : waiting)
        QCOMPARE(TDatabaseChecker(database.Name).GeneratorValues(),
                 TFixtureSchema::StandardGeneratorsUpTo(database.Waiting - 1));
    QCOMPARE(TDatabaseChecker(notStarted).GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(-1));
}

// The client cannot abort an attach that waits for a server's first answer:
// the program stops waiting for it, and reports the database as interrupted
// before the grace period ends.
void TestCliSignals::attachThatCannotBeAborted()
{
    const TSilentListener silent;
    const QString name = QStringLiteral("127.0.0.1/%1:/srv/clinica.fdb").arg(silent.Port);

    QProcess cli;
    StartTimed(cli, {QStringLiteral("check"), name});
    QVERIFY(cli.waitForStarted());
    QVERIFY(silent.WaitForClient(30000));
    EndBySignal(cli, SIGTERM);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
             QStringLiteral("Database: %1\nErrore: Interrotto prima che il database "
                            "rispondesse.\n\n")
                     .arg(name) +
                 InterruptedLine);
}

void TestCliSignals::signalWhileReadingStandardInput_data()
{
    AddSignalRows();
}

// A script's timeout may come while the list on standard input has not
// ended: no database has started, and the report says the run was
// interrupted. The names already read are not run.
void TestCliSignals::signalWhileReadingStandardInput()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, json);
    const QString database = Server.NewDatabase(TFixtureSchema::Standard());
    QStringList arguments{QStringLiteral("reset"), QStringLiteral("--from"), QStringLiteral("-")};
    if (json)
        arguments << QStringLiteral("--json");

    QProcess cli;
    StartTimed(cli, arguments);
    QVERIFY(cli.waitForStarted());
    cli.write(database.toUtf8() + '\n');
    QVERIFY(cli.waitForBytesWritten());
    QVERIFY(WaitUntilReadingStandardInput(cli.processId()));
    EndBySignal(cli, signalNumber);
    if (QTest::currentTestFailed())
        return;
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    if (json) {
        const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8());
        QVERIFY2(document.isObject(), qPrintable(out));
        QCOMPARE(document[QLatin1String("interrupted")], QJsonValue(true));
        QCOMPARE(document[QLatin1String("databases")], QJsonValue(QJsonArray()));
    } else {
        QCOMPARE(out, InterruptedLine);
    }
    QCOMPARE(TDatabaseChecker(database).GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(-1));
}

QTEST_GUILESS_MAIN(TestCliSignals)
#include "tst_cli_signals.moc"
