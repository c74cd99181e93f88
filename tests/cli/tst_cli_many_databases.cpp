/*
 * Runs the command-line program over many copies of one fixture database and checks that each
 * database gets its own report, in the order it was named. Each test makes its copies through
 * Copies, in a folder named after its data row, starting from the fixture that initTestCase builds
 * once, so initTestCase must run first. The tests cover a file that is not a database among
 * thirty, names read from standard input and reached through a running server, progress shown only
 * on a terminal, and threads that the system refuses to start.
 */
#include "CliTestSupport.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Many databases in one run: each on its own, in the order named, from the
// command line, a list on standard input, and a server.
class TestCliManyDatabases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thirtyWithOneBad_data();
    void thirtyWithOneBad();
    void serverDatabasesFromStandardInput();
    void progressOnTerminal_data();
    void progressOnTerminal();
    void threadsRefused_data();
    void threadsRefused();

private:
    // Makes count fresh copies of the fixture in a subfolder of Dir, named clinica-1.fdb to
    // clinica-<count>.fdb, and returns their paths in that order.
    QStringList Copies(const QString &folder, int count);

    // Holds the fixture and every copy, and removes them all when the test object is destroyed.
    QTemporaryDir Dir;
    // Path of the fixture database, set by initTestCase and read by Copies.
    QString Fixture;
};

namespace
{

constexpr int BadPosition = 9; // the 10th

// The exact error text the program is expected to give, in text and in JSON alike, for the file
// that thirtyWithOneBad overwrites with plain text.
QString NotADatabaseError(const QString &path)
{
    return QStringLiteral("I/O error during \"read\" operation for file \"%1\"\n"
                          "-File size is less than expected")
        .arg(path);
}

// Reads the test server's port from the file port in the folder named by SETGEN_SERVER_DIR. When
// that file cannot be opened the result is empty, which the server test reads as no server
// running; with the variable unset the path becomes /port.
QString ServerPort()
{
    QFile portFile(qEnvironmentVariable("SETGEN_SERVER_DIR") + QStringLiteral("/port"));
    return portFile.open(QIODevice::ReadOnly) ? QString::fromLatin1(portFile.readAll().trimmed())
                                              : QString();
}

// Parses the program's standard output as JSON and returns its databases array. Output that is not
// a JSON object gives an empty array, so the size checks fail instead of the test crashing.
QJsonArray DatabasesOf(const TCliRun &run)
{
    return QJsonDocument::fromJson(run.Out.toUtf8())[QLatin1String("databases")].toArray();
}

// A shell word, for the command that script(1) runs.
QString ShellQuoted(const QString &text)
{
    // Each quote closes the quoted word, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s', and a path with blanks or quotes reaches the program as one word.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

} // namespace

void TestCliManyDatabases::initTestCase()
{
    QVERIFY(Dir.isValid());
    // Built once and only copied afterwards, so every copy starts from the same generator values.
    Fixture = Dir.filePath(QStringLiteral("fixture.fdb"));
    CreateFixtureDatabase(Fixture, TFixtureSchema::Standard());
}

QStringList TestCliManyDatabases::Copies(const QString &folder, int count)
{
    QDir().mkpath(Dir.filePath(folder));
    QStringList paths;
    for (int position = 0; position < count; ++position) {
        paths << Dir.filePath(QStringLiteral("%1/clinica-%2.fdb").arg(folder).arg(position + 1));
        // QFile::copy will not overwrite an existing file, so anything left at this path is
        // removed first. A failed copy stops the whole run with qFatal, since no test could use an
        // incomplete set.
        QFile::remove(paths.last());
        if (!QFile::copy(Fixture, paths.last()))
            qFatal("cannot copy the fixture");
    }
    return paths;
}

void TestCliManyDatabases::thirtyWithOneBad_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<bool>("json");

    // Each command runs once serially and once with two jobs, and each output form is tried with
    // both commands.
    QTest::newRow("check, one at a time, text") << "check"
                                                << "1" << false;
    QTest::newRow("check, two at once, JSON") << "check"
                                              << "2" << true;
    QTest::newRow("reset, one at a time, JSON") << "reset"
                                                << "1" << true;
    QTest::newRow("reset, two at once, text") << "reset"
                                              << "2" << false;
}

void TestCliManyDatabases::thirtyWithOneBad()
{
    QFETCH(QString, command);
    QFETCH(QString, jobs);
    QFETCH(bool, json);
    // The data tag names the folder, so each row only overwrites its own thirty copies.
    const QStringList paths = Copies(QString::fromUtf8(QTest::currentDataTag()), 30);
    QFile bad(paths[BadPosition]);
    // Truncating the file and writing one line of text turns clinica-10.fdb into a file too short
    // to be a database. The program must report it and go on with the rest.
    QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("not a database\n");
    bad.close();

    QStringList arguments{command, QStringLiteral("--jobs"), jobs};
    if (json)
        arguments << QStringLiteral("--json");
    // The paths follow the options in their numbered order, which is the order every report below
    // is matched against.
    const TCliRun run = RunCli(arguments + paths);

    // One database that cannot be read makes the run end with 2, even though the other 29 finish.
    QCOMPARE(run.ExitCode, 2);
    QCOMPARE(run.Error, QString()); // no progress without a terminal
    const bool reset = command == QLatin1String("reset");
    if (json) {
        const QJsonArray databases = DatabasesOf(run);
        // One entry for each path, in command-line order, even when two jobs could finish out of
        // order.
        QCOMPARE(databases.size(), paths.size());
        for (int position = 0; position < paths.size(); ++position) {
            const QJsonObject database = databases[position].toObject();
            QCOMPARE(database[QLatin1String("database")].toString(), paths[position]);
            const QJsonArray targets = database[QLatin1String("targets")].toArray();
            if (position == BadPosition) {
                QCOMPARE(database[QLatin1String("error")].toString(),
                         NotADatabaseError(paths[position]));
                // The bad file's entry has no targets but still holds its path and the error.
                QCOMPARE(targets.size(), 0);
                continue;
            }
            QVERIFY(database[QLatin1String("error")].isNull());
            QCOMPARE(targets.size(), GeneratorTargetCount);
            // check reports each target's value as the fixture's start value; reset reports each
            // target's after as its table's maximum key.
            for (int index = 0; index < GeneratorTargetCount; ++index)
                QCOMPARE(reset ? targets[index][QLatin1String("after")].toInteger()
                               : targets[index][QLatin1String("value")].toInteger(),
                         reset ? TFixtureSchema::StandardMaximum(index)
                               : TFixtureSchema::GeneratorStart);
        }
    } else {
        // The text form separates databases with one blank line, so splitting on a double newline
        // gives one section per database. An empty line inside a section would break this count.
        const QStringList sections = run.Out.split(QStringLiteral("\n\n"));
        QCOMPARE(sections.size(), paths.size());
        for (int position = 0; position < paths.size(); ++position) {
            const QString heading = QStringLiteral("Database: %1\n").arg(paths[position]);
            QVERIFY2(sections[position].startsWith(heading), qPrintable(sections[position]));
            // Only the bad database's section may hold an error line.
            QCOMPARE(sections[position].contains(QStringLiteral("Errore: ")),
                     position == BadPosition);
        }
        // The continuation lines of a multi-line error are indented by eight blanks, the width of
        // "Errore: ", so the second line lines up under the first.
        QCOMPARE(sections[BadPosition],
                 QStringLiteral("Database: %1\nErrore: ").arg(paths[BadPosition]) +
                     NotADatabaseError(paths[BadPosition])
                         .replace(QLatin1Char('\n'), QStringLiteral("\n        ")));
    }
    // reset must have written every readable copy, not just reported it. The bad file is skipped
    // because it holds no generators.
    if (reset)
        for (int position = 0; position < paths.size(); ++position)
            if (position != BadPosition)
                QCOMPARE(TDatabaseChecker(paths[position]).GeneratorValues(),
                         TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1));
}

// Names on standard input, with an empty line, blanks and a Windows line end,
// after one named on the command line.
void TestCliManyDatabases::serverDatabasesFromStandardInput()
{
    const QString port = ServerPort();
    QVERIFY2(!port.isEmpty(), "the test server is not running");
    QStringList names;
    for (const QString &path : Copies(QStringLiteral("server"), 3))
        names << QStringLiteral("127.0.0.1/%1:%2").arg(port, path);
    const QByteArray list =
        (names[1] + QStringLiteral("\n\n  ") + names[2] + QStringLiteral(" \r\n")).toUtf8();
    const QStringList arguments{QStringLiteral("--json"), QStringLiteral("--jobs"),
                                QStringLiteral("2"),      names[0],
                                QStringLiteral("--from"), QStringLiteral("-")};

    // The three runs must happen in this order: the first sees the fixture's generators behind,
    // the reset moves them, and the last check sees the result.
    const TCliRun before = RunCli(QStringList{QStringLiteral("check")} + arguments, list);
    const TCliRun reset = RunCli(QStringList{QStringLiteral("reset")} + arguments, list);
    const TCliRun after = RunCli(QStringList{QStringLiteral("check")} + arguments, list);

    // A check ends with 1 while generators are behind and with 0 once they are aligned.
    QCOMPARE(before.ExitCode, 1);
    QCOMPARE(reset.ExitCode, 0);
    QCOMPARE(after.ExitCode, 0);
    const QJsonArray databases = DatabasesOf(after);
    QCOMPARE(databases.size(), names.size());
    for (int position = 0; position < names.size(); ++position) {
        QCOMPARE(databases[position][QLatin1String("database")].toString(), names[position]);
        for (const QJsonValue target : databases[position][QLatin1String("targets")].toArray())
            QCOMPARE(target[QLatin1String("status")].toString(), "aligned");
        // TDatabaseChecker reads through the same server name, so the values are checked where the
        // program wrote them.
        QCOMPARE(TDatabaseChecker(names[position]).GeneratorValues(),
                 TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1));
    }
}

void TestCliManyDatabases::progressOnTerminal_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("progress");

    // One database shows neither a progress line nor a summary; three show both.
    QTest::newRow("one database") << 1 << false;
    QTest::newRow("three databases") << 3 << true;
}

// script(1) gives the program a terminal, on standard error as well.
void TestCliManyDatabases::progressOnTerminal()
{
    QFETCH(int, count);
    QFETCH(bool, progress);
    // Every word is quoted because script hands the joined command to a shell.
    QStringList command{ShellQuoted(CliProgram()), QStringLiteral("check")};
    for (const QString &path : Copies(QString::fromUtf8(QTest::currentDataTag()), count))
        command << ShellQuoted(path);

    QProcess script;
    // -q keeps script's own messages out, -e passes back the program's exit status, -c runs the
    // command, and /dev/null discards the typescript. readAll then holds only what the terminal
    // showed.
    script.start(QStringLiteral("script"),
                 {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                  command.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    QVERIFY(script.waitForFinished(60000));
    const QString terminal = QString::fromUtf8(script.readAll());

    // The fixture's generators are behind, so check ends with 1.
    QCOMPARE(script.exitCode(), 1);
    // The carriage return and the erase-to-end-of-line sequence rewrite the progress line in
    // place; with three databases the last one reads 3 di 3.
    QCOMPARE(terminal.contains(QStringLiteral("\r\x1b[KDatabase completati: %1 di %1").arg(count)),
             progress);
    // The closing summary appears only together with progress. Its fixed three-database text
    // matches the only row that expects it.
    QCOMPARE(terminal.contains(
                 QStringLiteral("3 database: 0 in ordine, 3 con un generatore "
                                "indietro o un incremento 0 o negativo, 0 non controllati.")),
             progress);
}

void TestCliManyDatabases::threadsRefused_data()
{
    QTest::addColumn<int>("allowed"); // threads of the program's own that the system lets start
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<int>("databases");
    QTest::addColumn<int>("refused");

    // The signal watcher's thread and the first worker's are refused: the
    // calling thread does all the work.
    QTest::newRow("no thread starts") << 0 << "4" << 5 << 2;
    // With two threads allowed, the watcher and one worker start and the next worker is refused.
    // Only one refusal is expected, so the program stops asking for more threads after the first
    // is refused.
    QTest::newRow("one worker of four starts") << 2 << "4" << 5 << 1;
    // The signal watcher's and 64 workers', the most the program starts.
    QTest::newRow("far more jobs than the maximum") << 65 << "100000" << 70 << 0;
    // A job count too large for 64 bits is capped like 100000 rather than rejected, and no thread
    // is refused.
    QTest::newRow("more jobs than 64 bits hold") << 65 << "99999999999999999999999" << 70 << 0;
}

// A system out of room for threads: the databases run on the threads that
// did start, every one is reported, and the program never aborts.
void TestCliManyDatabases::threadsRefused()
{
    QFETCH(int, allowed);
    QFETCH(QString, jobs);
    QFETCH(int, databases);
    QFETCH(int, refused);
    // The last two rows make 70 copies, more than the 64 workers, so every worker can get one.
    const QStringList paths = Copies(QString::fromUtf8(QTest::currentDataTag()), databases);
    TCliStart start;
    // The shim given as SETGEN_REFUSE_THREADS is preloaded into the program and lets it start only
    // SETGEN_ALLOWED_THREADS threads of its own.
    start.Environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SETGEN_REFUSE_THREADS));
    start.Environment.insert(QStringLiteral("SETGEN_ALLOWED_THREADS"), QString::number(allowed));
    // Under AddressSanitizer the shim comes before its runtime, which it
    // otherwise refuses.
    start.Environment.insert(QStringLiteral("ASAN_OPTIONS"),
                             start.Environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                 QStringLiteral(":verify_asan_link_order=0"));

    const TCliRun run = RunCli(QStringList{QStringLiteral("check"), QStringLiteral("--json"),
                                           QStringLiteral("--jobs"), jobs} +
                                   paths,
                               start);

    // Each refusal leaves exactly one line on standard error, and nothing else is written there.
    QCOMPARE(run.Error, QStringLiteral("thread refused\n").repeated(refused));
    // No database fails, since the fixtures are only behind, so the status is the same 1 as in a
    // plain check.
    QCOMPARE(run.ExitCode, 1);
    const QJsonArray reports = DatabasesOf(run);
    // Every database is reported, in order, whatever thread handled it.
    QCOMPARE(reports.size(), paths.size());
    for (int position = 0; position < paths.size(); ++position) {
        QCOMPARE(reports[position][QLatin1String("database")].toString(), paths[position]);
        QVERIFY(reports[position][QLatin1String("error")].isNull());
    }
}

QTEST_GUILESS_MAIN(TestCliManyDatabases)
#include "tst_cli_many_databases.moc"
