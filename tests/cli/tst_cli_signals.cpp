#include "CliTestSupport.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "OtherWriter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

// Ctrl-C, or a SIGTERM from a script's timeout, while the program waits on a
// database: it ends promptly, with the status a shell expects, and leaves
// the database consistent.
class TestCliSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endsPromptly_data();
    void endsPromptly();

private:
    QTemporaryDir Dir;
    QString Port;
};

void TestCliSignals::initTestCase()
{
    QVERIFY(Dir.isValid());
    QFile portFile(qEnvironmentVariable("SETGEN_SERVER_DIR") + QStringLiteral("/port"));
    QVERIFY2(portFile.open(QIODevice::ReadOnly), "the test server is not running");
    Port = QString::fromLatin1(portFile.readAll().trimmed());
}

void TestCliSignals::endsPromptly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("silentServer");
    QTest::addColumn<int>("withinMs");

    // The reset waits up to its lock timeout for another connection's
    // pending insert; an abort ends that at once.
    QTest::newRow("SIGINT, reset waiting for a pending insert") << int(SIGINT) << false << 2000;
    // The client cannot abort an attach that waits for a server's first
    // answer: the program's grace period of 3 s ends it.
    QTest::newRow("SIGTERM, attach to a server that never answers") << int(SIGTERM) << true << 4000;
}

void TestCliSignals::endsPromptly()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, silentServer);
    QFETCH(int, withinMs);

    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString path = Dir.filePath(QStringLiteral("clinica-%1.fdb").arg(signalNumber));
    CreateFixtureDatabase(path, TFixtureSchema::Standard());
    const QString name = QStringLiteral("127.0.0.1/%1:%2")
                             .arg(silentServer ? QString::number(silent.serverPort()) : Port, path);
    std::optional<TOtherWriter> writer;
    if (!silentServer) {
        writer.emplace(name);
        writer->Execute(QStringLiteral("insert into clinica (autoid, payload) values (5000, 'x')"));
    }

    QProcess cli;
    cli.start(CliProgram(),
              {silentServer ? QStringLiteral("check") : QStringLiteral("reset"), name});
    QVERIFY(cli.waitForStarted());
    if (silentServer) {
        QThread::msleep(500);
    } else {
        // Once the first target is reset, the run waits on the second.
        TDatabaseChecker checker(name);
        const QDeadlineTimer deadline(30000);
        while (checker.GeneratorValue(GeneratorTargets[0].GeneratorName) !=
                   TFixtureSchema::StandardMaximum(0) &&
               !deadline.hasExpired())
            QThread::msleep(20);
        QVERIFY(!deadline.hasExpired());
    }
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(static_cast<pid_t>(cli.processId()), signalNumber), 0);
    QVERIFY(cli.waitForFinished(30000));
    const qint64 elapsed = timer.elapsed();

    QVERIFY2(elapsed < withinMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 128 + signalNumber);
    if (silentServer) {
        QCOMPARE(cli.readAllStandardError(), "setgenerator-cli: interrotto\n");
        return;
    }
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(out.endsWith(QStringLiteral("Errore: Reimpostazione interrotta\n")), qPrintable(out));
    writer->Rollback();
    QCOMPARE(TDatabaseChecker(name).GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(0));
}

QTEST_GUILESS_MAIN(TestCliSignals)
#include "tst_cli_signals.moc"
