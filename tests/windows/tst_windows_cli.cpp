#include "CliTestSupport.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "TestServer.h"
#include "WindowsPrograms.h"

#include <QFile>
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
    void windowsForms_data();
    void windowsForms();
    void notepadListWithQuotedPath();

private:
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
};

void TestWindowsCli::initTestCase()
{
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
    // The database of a desktop with no Firebird server of its own: a file
    // that is there, whatever its contents.
    const QDir clinic(qEnvironmentVariable("WINEPREFIX") + QStringLiteral("/drive_c/Clinica"));
    QVERIFY(clinic.mkpath(QStringLiteral(".")));
    QFile database(clinic.filePath(QStringLiteral("clinica.fdb")));
    QVERIFY(database.open(QIODevice::WriteOnly));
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

namespace
{

QByteArray Utf16WithBom(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar character : text)
        bytes.append(static_cast<char>(character.unicode() & 0xFFU))
            .append(static_cast<char>(character.unicode() >> 8U));
    return bytes;
}

} // namespace

void TestWindowsCli::windowsForms_data()
{
    QTest::addColumn<QStringList>("arguments"); // LIST stands for the list's path
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // in what the program writes, either stream
    QTest::addColumn<QString>("unsaid");

    QTest::newRow("/? shows the help") << QStringList{"/?"} << QByteArray() << 0 << "Utilizzo: "
                                       << "Comando sconosciuto";
    QTest::newRow("a local path, and no server on this computer")
        << QStringList{"check", "C:\\Clinica\\clinica.fdb"} << QByteArray() << 2
        << "Nessun server Firebird ha risposto su questo computer"
        << "rinominare";
    QTest::newRow("a path on a network share")
        << QStringList{"check", R"(\\server\clinica\clinica.fdb)"} << QByteArray() << 2
        << "Firebird non apre un database in una cartella condivisa di rete" << QString();
    QTest::newRow("a list in ANSI with an accented name")
        << QStringList{"check", "--from", "LIST"} << QByteArray("C:\\Clinica\\perch\xE9.fdb\r\n")
        << 64 << "non è in UTF-8: sembra nella codifica ANSI di Windows (Windows-1252)"
        << "rinominare";
}

// What a technician at a Windows desktop types, pastes and saves: the help
// asked as Windows programs are asked, local and shared paths, lists from
// Notepad.
void TestWindowsCli::windowsForms()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, list);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QString, unsaid);
    const QTemporaryDir folder;
    QFile listFile(folder.filePath(QStringLiteral("elenco.txt")));
    QVERIFY(listFile.open(QIODevice::WriteOnly) && listFile.write(list) == list.size());
    listFile.close();
    arguments.replaceInStrings(QStringLiteral("LIST"), listFile.fileName());

    const TCliRun run = RunCli(arguments, StartWithLoginVariables({}));

    QCOMPARE(run.ExitCode, exitCode);
    const QString written = run.Out + run.Error;
    QVERIFY2(written.contains(said), qPrintable(written));
    QVERIFY2(unsaid.isEmpty() || !written.contains(unsaid), qPrintable(written));
}

// A list saved by Notepad as "Unicode", its line pasted from Explorer's
// "Copy as path" with the quotes: the database it names is checked.
void TestWindowsCli::notepadListWithQuotedPath()
{
    const QString name = Fb3.NewDatabase(TFixtureSchema::Standard());
    const QTemporaryDir folder;
    QFile listFile(folder.filePath(QStringLiteral("elenco.txt")));
    const QByteArray list = Utf16WithBom(QStringLiteral("\"%1\"\r\n").arg(name));
    QVERIFY(listFile.open(QIODevice::WriteOnly) && listFile.write(list) == list.size());
    listFile.close();

    const TCliRun run =
        RunCli({QStringLiteral("check"), QStringLiteral("--json"), QStringLiteral("--from"),
                listFile.fileName()},
               StartWithLoginVariables({"ISC_USER=SYSDBA", "ISC_PASSWORD=vobrexilt"}));

    QCOMPARE(run.ExitCode, 1); // the fixture's generators are behind
    QCOMPARE(PythonJson(run.Out, QStringLiteral("print(document['databases'][0]['database'])")),
             QStringList{name});
}

QTEST_GUILESS_MAIN(TestWindowsCli)
#include "tst_windows_cli.moc"
