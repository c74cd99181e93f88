#include "CliTestSupport.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "TestServer.h"
#include "WindowsPrograms.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TTestServer *)

// setgenerator-cli.exe under Wine, on databases that a Firebird 3 and a
// Firebird 4 server hold, each logged in to as its defaults require (Srp,
// encrypted wire): the reports, exit statuses and failures of the Linux
// program, with the client library that ships beside the Windows one.
class TestWindowsCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkResetCheck_data();
    void checkResetCheck();
    void failure_data();
    void failure();

private:
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
};

void TestWindowsCli::initTestCase()
{
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
}

void TestWindowsCli::checkResetCheck_data()
{
    QTest::addColumn<TTestServer *>("server");
    for (TTestServer *server : {&Fb3, &Fb4})
        QTest::newRow(qPrintable(server->Label)) << server;
}

void TestWindowsCli::checkResetCheck()
{
    QFETCH(TTestServer *, server);
    const QString name = server->NewDatabase(TFixtureSchema::Standard());

    const TCliRun before = RunCli({QStringLiteral("check"), QStringLiteral("--json"), name});
    const TCliRun reset = RunCli({QStringLiteral("reset"), QStringLiteral("--json"), name});
    const TCliRun after = RunCli({QStringLiteral("check"), QStringLiteral("--json"), name});

    QCOMPARE(before.ExitCode, 1);
    QCOMPARE(reset.ExitCode, 0);
    QCOMPARE(after.ExitCode, 0);
    QStringList beforeLines, resetLines, afterLines;
    std::array<qint64, GeneratorTargetCount> expected{};
    for (int index = 0; index < GeneratorTargetCount; ++index) {
        const QString maximum = QString::number(TFixtureSchema::StandardMaximum(index));
        const QString start = QString::number(TFixtureSchema::GeneratorStart);
        beforeLines << maximum + QLatin1Char(' ') + start + QStringLiteral(" behind");
        resetLines << start + QLatin1Char(' ') + maximum;
        afterLines << maximum + QLatin1Char(' ') + maximum + QStringLiteral(" aligned");
        expected[index] = TFixtureSchema::StandardMaximum(index);
    }
    QCOMPARE(TargetFields(before, QStringLiteral("('maximum', 'value', 'status')")), beforeLines);
    QCOMPARE(TargetFields(reset, QStringLiteral("('before', 'after')")), resetLines);
    QCOMPARE(TargetFields(after, QStringLiteral("('maximum', 'value', 'status')")), afterLines);
    QCOMPARE(TDatabaseChecker(name).GeneratorValues(), expected);
}

void TestWindowsCli::failure_data()
{
    QTest::addColumn<QString>("database"); // a path on the Firebird 3 server
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("leftOut"); // a file of the programs' folder
    QTest::addColumn<QString>("report");  // the lines after "Database: NAME"; empty: no report
    QTest::addColumn<QString>("error");   // on standard error

    const QStringList login{"ISC_USER=SYSDBA", "ISC_PASSWORD=vobrexilt"};
    QTest::newRow("missing database")
        << "/no/such/folder/clinica.fdb" << login << QString()
        << "Errore: I/O error during \"open\" operation for file \"/no/such/folder/clinica.fdb\"\n"
           "        -Error while trying to open file\n"
           "        -No such file or directory\n"
        << QString();
    QTest::newRow("refused login")
        << "clinica.fdb" << QStringList{"ISC_USER=SYSDBA", "ISC_PASSWORD=sbagliata"} << QString()
        << "Errore: Your user name and password are not defined. Ask your database "
           "administrator to set up a Firebird login.\n"
           "        Accesso tentato come utente SYSDBA (dalle variabili ISC_USER e "
           "ISC_PASSWORD).\n"
        << QString();
    QTest::newRow("no client library beside the program")
        << "clinica.fdb" << login << QStringLiteral("fbclient.dll") << QString()
        << "setgenerator-cli: Impossibile caricare la libreria client di Firebird "
           "(fbclient.dll). Installare il client di Firebird.\n";
}

// Each failure has its exit status and its message, in Windows' own line
// ends, and leaves the database as it was.
void TestWindowsCli::failure()
{
    QFETCH(QString, database);
    QFETCH(QStringList, environment);
    QFETCH(QString, leftOut);
    QFETCH(QString, report);
    QFETCH(QString, error);
    const QString existing = Fb3.NewDatabase(TFixtureSchema::Standard());
    const QString name =
        database.startsWith(QLatin1Char('/')) ? Fb3.DatabaseName(database) : existing;
    const QStringList arguments{QStringLiteral("reset"), name};
    const TCliStart start = StartWithLoginVariables(environment);
    TCliRun run;
    if (leftOut.isEmpty()) {
        run = RunCli(arguments, start);
    } else {
        const QTemporaryDir copy;
        QVERIFY(CopyWithout(leftOut, copy.path()));
        QProcess process;
        process.setProcessEnvironment(start.Environment);
        process.start(QStringLiteral("wine"),
                      QStringList(copy.filePath(QStringLiteral("setgenerator-cli.exe"))) +
                          arguments);
        process.closeWriteChannel();
        run = FinishedRun(process);
    }

    QCOMPARE(run.ExitCode, 2);
    const auto windowsLines = [](QString text) { return text.replace('\n', "\r\n"); };
    QCOMPARE(run.Error, windowsLines(error));
    QCOMPARE(run.Out,
             report.isEmpty() ? QString() : windowsLines("Database: " + name + '\n' + report));
    QCOMPARE(TDatabaseChecker(existing).GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(-1));
}

QTEST_GUILESS_MAIN(TestWindowsCli)
#include "tst_windows_cli.moc"
