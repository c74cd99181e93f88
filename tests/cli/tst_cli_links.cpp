/*
 * Runs the command-line tool's links, check and reset commands against fixture databases and
 * checks both the JSON and the Italian text output. Most tests build a database, either a local
 * file in Dir or one on the Firebird 3 or 4 test server. They may then run isql scripts on it to
 * add rows or move generators, and run the tool. Results are read through DatabaseOf, TargetsOf
 * and TargetOf, which look only at the first entry of "databases". The links output feeds
 * ApplicationInserts and GeneratorsBack, which turn every target not held into an
 * application-style insert or a line setting it back to 0.
 */
#include "CliTestSupport.h"
#include "DiscoveryFixture.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>

// Lets a TTestServer pointer sit in a QTest data column, as the reset test's rows need; a null
// pointer there stands for a local file.
Q_DECLARE_METATYPE(TTestServer *)

// links, check --all and reset --all on the fixture schema of a few dozen
// tables, with the application's own inserts before and after: on a local
// file, and on a Firebird 3 and a Firebird 4 server, whose identity columns
// restart differently.
class TestCliLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsTheLinksAndTheUndetermined();
    void resetLetsEveryResetLinksNextInsertThrough_data();
    void resetLetsEveryResetLinksNextInsertThrough();
    void resetLeavesAGeneratorAheadUnlessLowered_data();
    void resetLeavesAGeneratorAheadUnlessLowered();
    void checkReadsKeysAndWarnsNearTheTypesLimit_data();
    void checkReadsKeysAndWarnsNearTheTypesLimit();
    void checkReadsTheOtherKeysBesideOneThatFails();
    void zeroIncrementIsAFaultAndHeld();
    void allNeedsCheckOrReset_data();
    void allNeedsCheckOrReset();

private:
    QString NewDatabase();

    // Holds every local database file the tests create; initTestCase fails the run if it could not
    // be made.
    QTemporaryDir Dir;
    // Counter behind the links%1.fdb names, raised before each use so the first file is links1.fdb
    // and no two tests share a file.
    int Databases = 0;
    // Each server is found through the named environment variable; initTestCase requires both
    // running, and a failure there stops the run before any test function.
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
};

namespace
{

QString Quoted(const QString &name)
{
    // Doubles each embedded quote, as SQL quoted identifiers need, so a"b becomes "a""b"; the copy
    // is needed because replace changes its string in place.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QJsonObject DatabaseOf(const TCliRun &run)
{
    // Only the first entry of "databases" is read, since each run here names one database; a
    // missing key yields an empty object.
    return QJsonDocument::fromJson(run.Out.toUtf8())[QLatin1String("databases")][0].toObject();
}

QJsonArray TargetsOf(const TCliRun &run)
{
    return DatabaseOf(run)[QLatin1String("targets")].toArray();
}

QJsonObject TargetOf(const TCliRun &run, const QString &table)
{
    const QJsonArray targets = TargetsOf(run);
    // The first target with exactly that table name wins; with none, an empty object comes back,
    // whose fields read as empty strings or null, so a wrong name shows up as a failed comparison.
    const auto found = std::find_if(targets.begin(), targets.end(), [&](const QJsonValue &target) {
        return target[QLatin1String("table")].toString() == table;
    });
    return found == targets.end() ? QJsonObject() : found->toObject();
}

// How the application inserts a row into each table whose links a reset
// moves: the clinic's tables take NEXT VALUE FOR in the insert, the others
// let their triggers give the keys, and a key no generator feeds comes
// from the application itself.
QStringList ApplicationInserts(const TCliRun &links)
{
    QStringList inserts;
    for (const QJsonValue target : TargetsOf(links)) {
        // Held targets are ones the tool will not reset, such as RESI or a generator with a zero
        // increment, so no insert is built for them.
        if (!target[QLatin1String("held")].isNull())
            continue;
        const QString table = target[QLatin1String("table")].toString();
        QString insert;
        // Clinic targets name their column and generator unquoted in NEXT VALUE FOR; ARTICOLI
        // takes max(ID) + 1, which is 1 on an empty table.
        if (target[QLatin1String("source")].toString() == QLatin1String("clinic_schema"))
            insert = QStringLiteral("insert into %1 (%2) values (next value for %3);")
                         .arg(table, target[QLatin1String("column")].toString(),
                              target[QLatin1String("generator")].toString());
        else if (table == QLatin1String("ARTICOLI"))
            insert = QStringLiteral("insert into ARTICOLI (ID) values ((select coalesce(max(ID), "
                                    "0) + 1 from ARTICOLI));");
        else
            insert = QStringLiteral("insert into %1 default values;").arg(Quoted(table));
        // Two targets in one table both yield the same "default values" text; each distinct insert
        // is kept once, in first-seen order.
        if (!inserts.contains(insert))
            inserts << insert;
    }
    return inserts;
}

QString Inserts(const QStringList &inserts, int rowsEach)
{
    // Each insert is repeated rowsEach times before the next, and one commit closes the script:
    // Inserts({a, b}, 2) gives a, a, b, b, commit.
    QString script;
    for (const QString &insert : inserts)
        for (int row = 0; row < rowsEach; ++row)
            script += insert + QLatin1Char('\n');
    return script + QStringLiteral("commit;\n");
}

// The generators back at 0, as a restore of old data leaves them; an
// identity's moves only with its table.
QString GeneratorsBack(const TCliRun &links)
{
    const QJsonArray targets = TargetsOf(links);
    // Folds the targets into one script of one line per target not held, with a single commit
    // appended after the fold.
    return std::accumulate(
               targets.begin(), targets.end(), QString(),
               [](const QString &script, const QJsonValue &target) {
                   if (!target[QLatin1String("held")].isNull())
                       return script;
                   // An identity column has no generator the script can set, so the column itself
                   // is restarted through its table.
                   if (target[QLatin1String("source")].toString() == QLatin1String("identity"))
                       return script +
                              QStringLiteral("alter table %1 alter column %2 restart with 0;\n")
                                  .arg(Quoted(target[QLatin1String("table")].toString()),
                                       Quoted(target[QLatin1String("column")].toString()));
                   return script + QStringLiteral("set generator %1 to 0;\n")
                                       .arg(Quoted(target[QLatin1String("generator")].toString()));
               }) +
           QStringLiteral("commit;\n");
}

// One table T whose key ID, of keyType, a trigger fills from generator G
// when the insert gives none; the clinic's seven are left out.
TFixtureSchema OneLinkSchema(const QString &keyType, bool ascendingIndex, qint64 key,
                             qint64 generator)
{
    // Starts from the default fixture and switches off every table and the generators, so the tool
    // finds T alone.
    TFixtureSchema schema;
    for (TFixtureTable &table : schema.Tables)
        table.Present = false;
    schema.GeneratorsPresent = false;
    // The two rows, key and key - 1, make key the largest stored value: key 3 stores 3 and 2, and
    // with generator 1 the trigger's next gen_id gives 2, a key already there. ascendingIndex adds
    // the primary key; the "no index" row without it expects the whole table to be read.
    schema.FurtherScript =
        QStringLiteral("create generator G;\n"
                       "create table T (ID %1 not null%2);\n"
                       "set term ^;\n"
                       "create trigger T_BI for T before insert as begin "
                       "if (NEW.ID is null) then NEW.ID = gen_id(G, 1); end^\n"
                       "set term ;^\n"
                       "insert into T (ID) values (%3);\n"
                       "insert into T (ID) values (%3 - 1);\n"
                       "set generator G to %4;\n")
            .arg(keyType, ascendingIndex ? QStringLiteral(" primary key") : QString())
            .arg(key)
            .arg(generator);
    return schema;
}

} // namespace

void TestCliLinks::initTestCase()
{
    QVERIFY(Dir.isValid());
    // The message names whichever servers were found down, so a failure here says which one to
    // start.
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
}

QString TestCliLinks::NewDatabase()
{
    // Each call makes a new file from the version-3 discovery schema; no file is ever reused
    // between tests.
    QString path = Dir.filePath(QStringLiteral("links%1.fdb").arg(++Databases));
    CreateFixtureDatabase(path, DiscoverySchema(3));
    return path;
}

void TestCliLinks::listsTheLinksAndTheUndetermined()
{
    const QString database = NewDatabase();
    // Links are compared as a set of TABLE.COLUMN strings, so their order does not matter but a
    // missing or extra link fails.
    const TCliRun run = RunCli({QStringLiteral("links"), QStringLiteral("--json"), database});
    QCOMPARE(run.ExitCode, 0);
    QSet<QString> found;
    for (const QJsonValue target : TargetsOf(run))
        found << QStringLiteral("%1.%2").arg(target[QLatin1String("table")].toString(),
                                             target[QLatin1String("column")].toString());
    QSet<QString> expected;
    for (const TGeneratorLink &link : DiscoverySchemaLinks(3))
        expected << QStringLiteral("%1.%2").arg(link.TableName, link.KeyColumn);
    QCOMPARE(found, expected);
    // Undetermined entries are checked by count only.
    QCOMPARE(DatabaseOf(run)[QLatin1String("undetermined")].toArray().size(),
             DiscoverySchemaUndetermined().size());

    // Fatture is matched with its mixed case as stored, and its link is expected through trigger
    // Fatture_BI.
    QCOMPARE(TargetOf(run, QStringLiteral("Fatture"))[QLatin1String("source")].toString(),
             QStringLiteral("trigger"));
    QCOMPARE(TargetOf(run, QStringLiteral("Fatture"))[QLatin1String("trigger")].toString(),
             QStringLiteral("Fatture_BI"));
    // RESI is expected held, with the statement that would repair its increment quoted in the
    // reason.
    QVERIFY(TargetOf(run, QStringLiteral("RESI"))[QLatin1String("held")].toString().contains(
        QStringLiteral(R"(ALTER SEQUENCE "SEQ_RESI" INCREMENT BY 1)")));

    // Without --json the same listing comes out as Italian text, including the generator it could
    // not tie to a table.
    const TCliRun text = RunCli({QStringLiteral("links"), database});
    QCOMPARE(text.ExitCode, 0);
    QVERIFY2(text.Out.contains(QStringLiteral("trigger Fatture_BI")), qPrintable(text.Out));
    QVERIFY2(text.Out.contains(QStringLiteral("Non determinato: generatore GEN_PROTOCOLLO")),
             qPrintable(text.Out));
}

void TestCliLinks::resetLetsEveryResetLinksNextInsertThrough_data()
{
    QTest::addColumn<TTestServer *>("server"); // none: a local file
    QTest::addColumn<int>("firebirdVersion");

    QTest::newRow("local file") << static_cast<TTestServer *>(nullptr) << 3;
    QTest::newRow("fb3") << &Fb3 << 3;
    // The local file uses version 3, the same schema as the fb3 row, so only the fb4 row sees
    // version-4 identities.
    QTest::newRow("fb4") << &Fb4 << 4;
}

void TestCliLinks::resetLetsEveryResetLinksNextInsertThrough()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, firebirdVersion);
    // Server rows create the database on that server with the schema of their version; the null
    // row makes a local file through NewDatabase.
    const QString database =
        server ? server->NewDatabase(DiscoverySchema(firebirdVersion)) : NewDatabase();
    const TCliRun links = RunCli({QStringLiteral("links"), QStringLiteral("--json"), database});
    const QStringList inserts = ApplicationInserts(links);
    // Identity columns are reset too, by their tables' own restart.
    QVERIFY(inserts.contains(QStringLiteral(R"(insert into "PAZIENTI" default values;)")));
    // VISITE is expected as an identity insert only in the version-4 schema.
    if (firebirdVersion >= 4)
        QVERIFY(inserts.contains(QStringLiteral(R"(insert into "VISITE" default values;)")));
    // Three rows per table go in through the application's own paths, then every generator or
    // identity is set back to 0, so each link ends behind its table; the test expects Isql to give
    // back an empty list for the script.
    QCOMPARE(Isql(database, Inserts(inserts, 3) + GeneratorsBack(links)), QStringList());

    const TCliRun behind = RunCli(
        {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--json"), database});
    // Exit code 1 marks a check with findings: CITTA is behind, and RESI, held for its increment,
    // is a fault.
    QCOMPARE(behind.ExitCode, 1);
    QCOMPARE(TargetOf(behind, QStringLiteral("CITTA"))[QLatin1String("status")].toString(),
             QStringLiteral("behind"));
    QCOMPARE(TargetOf(behind, QStringLiteral("RESI"))[QLatin1String("status")].toString(),
             QStringLiteral("fault"));

    const TCliRun reset = RunCli({QStringLiteral("reset"), QStringLiteral("--all"), database});
    QVERIFY2(reset.ExitCode == 0, qPrintable(reset.Out + reset.Error));
    // One more row per table must now go in; had any reset left a generator behind its table, that
    // insert could repeat a stored key.
    QCOMPARE(Isql(database, Inserts(inserts, 1)), QStringList());
}

void TestCliLinks::resetLeavesAGeneratorAheadUnlessLowered_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("textOutcome"); // before the headroom, at the end of its text line
    QTest::addColumn<QString>("textRead");
    // The fixture's trigger DINAMICA_BI runs EXECUTE STATEMENT, active or not.
    QTest::addColumn<bool>("statementRunner");

    // Ahead, no key lies at or above the generator; lowered, the whole table
    // gives the largest key.
    QTest::newRow("by default") << QStringList() << QStringLiteral("left_ahead") << qint64(500)
                                << QStringLiteral("from_generator")
                                << QStringLiteral("lasciato avanti")
                                << QStringLiteral("dal generatore") << false;
    // With --lower the generator comes down to the largest key, which the test expects to be 2
    // after the two inserted rows.
    QTest::newRow("lowered") << QStringList{QStringLiteral("--lower")} << QStringLiteral("reset")
                             << qint64(2) << QStringLiteral("whole_table")
                             << QStringLiteral("reimpostato") << QStringLiteral("tabella intera")
                             << false;
    // SQL built at run time may have taken keys above the table's largest.
    QTest::newRow("not lowered beside EXECUTE STATEMENT")
        << QStringList{QStringLiteral("--lower")} << QStringLiteral("left_ahead") << qint64(500)
        << QStringLiteral("from_generator") << QStringLiteral("lasciato avanti")
        << QStringLiteral("dal generatore") << true;
}

void TestCliLinks::resetLeavesAGeneratorAheadUnlessLowered()
{
    QFETCH(QStringList, options);
    QFETCH(QString, outcome);
    QFETCH(qint64, after);
    QFETCH(QString, read);
    QFETCH(QString, textOutcome);
    QFETCH(QString, textRead);
    QFETCH(bool, statementRunner);
    // Two CLIENTI rows, then GEN_CLIENTI_ID pushed to 500, far above them; rows without
    // statementRunner also switch DINAMICA_BI off.
    const QString generatorAhead =
        Inserts({QStringLiteral("insert into CLIENTI default values;")}, 2) +
        QStringLiteral("set generator GEN_CLIENTI_ID to 500; commit;\n") +
        (statementRunner ? QString() : QStringLiteral("alter trigger DINAMICA_BI inactive;\n"));
    const QString database = NewDatabase();
    QCOMPARE(Isql(database, generatorAhead), QStringList());
    const TCliRun run = RunCli(
        QStringList{QStringLiteral("reset"), QStringLiteral("--all"), QStringLiteral("--json")} +
        options + QStringList{database});
    QVERIFY2(run.ExitCode == 0, qPrintable(run.Out + run.Error));
    const QJsonObject clienti = TargetOf(run, QStringLiteral("CLIENTI"));
    QCOMPARE(clienti[QLatin1String("outcome")].toString(), outcome);
    // after is the generator's value as the reset left it: 500 when left ahead, 2 when lowered.
    QCOMPARE(clienti[QLatin1String("after")].toInteger(), after);
    QCOMPARE(clienti[QLatin1String("read")].toString(), read);
    // What the INTEGER key leaves above the generator as the reset left it.
    constexpr qint64 integerMax = 2147483647;
    // For example 2147483647 - 500 = 2147483147 by default, and 2147483647 - 2 = 2147483645 when
    // lowered.
    QCOMPARE(clienti[QLatin1String("headroom")][QLatin1String("remaining")].toInteger(),
             integerMax - after);

    // A second, fresh database is needed for the text run, because the JSON run has already reset
    // the first one.
    const QString textDatabase = NewDatabase();
    QCOMPARE(Isql(textDatabase, generatorAhead), QStringList());
    const TCliRun text = RunCli(QStringList{QStringLiteral("reset"), QStringLiteral("--all")} +
                                options + QStringList{textDatabase});
    QVERIFY2(text.ExitCode == 0, qPrintable(text.Out + text.Error));
    // The CLIENTI line must end in the outcome, the read and the remaining count, each after one
    // or more spaces, such as "lasciato avanti  dal generatore  2147483147"; MultilineOption lets
    // ^ and $ match at each line of the output.
    const QRegularExpression line(
        QStringLiteral("^CLIENTI .* %1 +%2 +%3$")
            .arg(QRegularExpression::escape(textOutcome), QRegularExpression::escape(textRead))
            .arg(integerMax - after),
        QRegularExpression::MultilineOption);
    QVERIFY2(line.match(text.Out).hasMatch(), qPrintable(text.Out));
    // The explanation that nothing was lowered because of DINAMICA_BI must appear when that
    // trigger was left active, and be absent in the other rows, including the plain lowered one.
    QCOMPARE(text.Out.contains(QStringLiteral("nessun generatore è stato abbassato, perché "
                                              "trigger DINAMICA_BI esegue EXECUTE STATEMENT")),
             statementRunner);
}

void TestCliLinks::checkReadsKeysAndWarnsNearTheTypesLimit_data()
{
    QTest::addColumn<QString>("keyType");
    QTest::addColumn<bool>("ascendingIndex");
    QTest::addColumn<qint64>("key");
    QTest::addColumn<qint64>("generator");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("maximumKnown");
    QTest::addColumn<qint64>("remaining"); // -1: no integer limit
    QTest::addColumn<bool>("warns");
    QTest::addColumn<int>("usedPercent"); // in the warning
    QTest::addColumn<int>("exitCode");

    const QString integer = QStringLiteral("integer");
    const QString fromGenerator = QStringLiteral("from_generator");
    const QString wholeTable = QStringLiteral("whole_table");
    constexpr qint64 integerMax = 2147483647;
    // Key 3 above generator 1 is behind and exits 1. Rows with the index and a nonzero generator
    // expect from_generator, while generator 0 or no index expect whole_table.
    QTest::newRow("behind") << integer << true << qint64{3} << qint64{1} << fromGenerator
                            << "behind" << true << integerMax - 3 << false << 0 << 1;
    QTest::newRow("aligned") << integer << true << qint64{3} << qint64{3} << fromGenerator
                             << "aligned" << true << integerMax - 3 << false << 0 << 0;
    // Nothing is found at or above 5, so no maximum is expected, only the remaining 2147483647 -
    // 5.
    QTest::newRow("ahead, no key from the generator up")
        << integer << true << qint64{3} << qint64{5} << fromGenerator << "ahead" << false
        << integerMax - 5 << false << 0 << 0;
    QTest::newRow("generator at 0") << integer << true << qint64{3} << qint64{0} << wholeTable
                                    << "behind" << true << integerMax - 3 << false << 0 << 1;
    QTest::newRow("no index") << integer << false << qint64{3} << qint64{5} << wholeTable << "ahead"
                              << true << integerMax - 5 << false << 0 << 0;
    // Remaining is 2147483647 - 2147483600 = 47 and the used share is 99.99999 %, shown floored as
    // 99; the warning alone gives exit 1 though the link is aligned.
    QTest::newRow("INTEGER near its end")
        << integer << true << qint64{2147483600} << qint64{2147483600} << fromGenerator << "aligned"
        << true << qint64{47} << true << 99 << 1;
    // 80 % of 2147483647 is 1717986917.6, so 1717986918 is the first key that warns, and
    // 1717986917 in the next row the last that does not.
    QTest::newRow("INTEGER at 80 %")
        << integer << true << qint64{1717986918} << qint64{1717986918} << fromGenerator << "aligned"
        << true << integerMax - 1717986918 << true << 80 << 1;
    QTest::newRow("INTEGER just below 80 %")
        << integer << true << qint64{1717986917} << qint64{1717986917} << fromGenerator << "aligned"
        << true << integerMax - 1717986917 << false << 0 << 0;
    // With the generator 50 past the limit the status is fault, remaining 0 and used 100 %, and no
    // maximum is expected.
    QTest::newRow("generator past INTEGER's end")
        << integer << true << integerMax << integerMax + 50 << fromGenerator << "fault" << false
        << qint64{0} << true << 100 << 1;
    // SMALLINT ends at 32767: 32767 - 30000 = 2767 remaining, and 30000 / 32767 is about 91.6 %,
    // warned as 91.
    QTest::newRow("SMALLINT") << QStringLiteral("smallint") << true << qint64{30000}
                              << qint64{30000} << fromGenerator << "aligned" << true << qint64{2767}
                              << true << 91 << 1;
    // Stored as an INTEGER, whose limit the server keeps, not the digits.
    QTest::newRow("NUMERIC(5,0) past its digits")
        << QStringLiteral("numeric(5,0)") << true << qint64{99999} << qint64{99999} << fromGenerator
        << "aligned" << true << integerMax - 99999 << false << 0 << 0;
    // BIGINT ends at 9223372036854775807, which leaves 9223372034707292207 above 2147483600, far
    // below 80 %.
    QTest::newRow("BIGINT far from its end")
        << QStringLiteral("bigint") << true << qint64{2147483600} << qint64{2147483600}
        << fromGenerator << "aligned" << true << qint64{9223372034707292207} << false << 0 << 0;
    // With no integer limit the headroom is expected null, which remaining -1 marks.
    QTest::newRow("DOUBLE PRECISION, no integer limit")
        << QStringLiteral("double precision") << true << qint64{3} << qint64{3} << fromGenerator
        << "aligned" << true << qint64{-1} << false << 0 << 0;
}

void TestCliLinks::checkReadsKeysAndWarnsNearTheTypesLimit()
{
    QFETCH(QString, keyType);
    QFETCH(bool, ascendingIndex);
    QFETCH(qint64, key);
    QFETCH(qint64, generator);
    QFETCH(QString, read);
    QFETCH(QString, status);
    QFETCH(bool, maximumKnown);
    QFETCH(qint64, remaining);
    QFETCH(bool, warns);
    QFETCH(int, usedPercent);
    QFETCH(int, exitCode);
    // Built by hand rather than through NewDatabase so that it gets this row's one-table schema,
    // while still taking the next links%1.fdb name.
    const QString database = Dir.filePath(QStringLiteral("links%1.fdb").arg(++Databases));
    CreateFixtureDatabase(database, OneLinkSchema(keyType, ascendingIndex, key, generator));

    const TCliRun json = RunCli(
        {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--json"), database});
    QCOMPARE(json.ExitCode, exitCode);
    const QJsonObject target = TargetOf(json, QStringLiteral("T"));
    QCOMPARE(target[QLatin1String("read")].toString(), read);
    QCOMPARE(target[QLatin1String("status")].toString(), status);
    // maximum must be null exactly in the rows that mark it unknown, and otherwise equal key, the
    // largest stored value.
    QCOMPARE(target[QLatin1String("maximum")].isNull(), !maximumKnown);
    if (maximumKnown)
        QCOMPARE(target[QLatin1String("maximum")].toInteger(), key);
    const QJsonValue headroom = target[QLatin1String("headroom")];
    // Headroom is checked only where the type has an integer limit; otherwise it must be null.
    QCOMPARE(headroom.isNull(), remaining < 0);
    if (remaining >= 0) {
        QCOMPARE(headroom[QLatin1String("remaining")].toInteger(), remaining);
        QCOMPARE(headroom[QLatin1String("warning")].toBool(), warns);
    }

    const TCliRun text = RunCli({QStringLiteral("check"), QStringLiteral("--all"), database});
    QCOMPARE(text.ExitCode, exitCode);
    // The read is checked in the text through its Italian label.
    QVERIFY2(text.Out.contains(read == QLatin1String("from_generator")
                                   ? QStringLiteral("dal generatore")
                                   : QStringLiteral("tabella intera")),
             qPrintable(text.Out));
    // The share used, in whole percent, stays below 100 until the limit.
    const QString warning =
        QStringLiteral("Attenzione: la colonna T.ID ha già usato il %1 % dei valori del suo tipo, "
                       "che arriva a %2: ne restano %3, poi gli inserimenti falliranno.\n")
            .arg(usedPercent)
            .arg(headroom[QLatin1String("limit")].toInteger())
            .arg(remaining);
    // Any "Attenzione:" line must appear exactly in the rows that warn; the limit in both expected
    // sentences is the one the JSON reported.
    QCOMPARE(text.Out.contains(QStringLiteral("Attenzione:")), warns);
    // Past the limit the inserts fail already, and the warning says so.
    const QString exhausted =
        QStringLiteral("Attenzione: La colonna T.ID non può contenere valori oltre %1")
            .arg(headroom[QLatin1String("limit")].toInteger());
    // With remaining 0, as when the generator is past INTEGER's end, only the exhausted wording is
    // looked for; otherwise the full warning sentence is, and it is printed beside the output on
    // failure.
    if (warns)
        QVERIFY2(text.Out.contains(remaining == 0 ? exhausted : warning),
                 qPrintable(text.Out + warning));
}

// The keys of many links are read in one statement; a key that cannot be
// read fails it, and each link is then read on its own: that key keeps the
// server's own words, beside its generator's value, and the others are read.
void TestCliLinks::checkReadsTheOtherKeysBesideOneThatFails()
{
    // T is built behind its table: key 3 and generator 1.
    TFixtureSchema schema = OneLinkSchema(QStringLiteral("integer"), true, 3, 1);
    // The server refuses external files by default: the table's read fails.
    schema.FurtherScript +=
        QStringLiteral("create generator GE;\n"
                       "create table E external file '%1' (ID integer not null);\n"
                       "set term ^;\n"
                       "create trigger E_BI for E before insert as begin "
                       "if (NEW.ID is null) then NEW.ID = gen_id(GE, 1); end^\n"
                       "set term ;^\n"
                       "set generator GE to 7;\n")
            .arg(Dir.filePath(QStringLiteral("esterna.dat")));
    // Uses the same naming as NewDatabase, but with this test's own schema.
    const QString database = Dir.filePath(QStringLiteral("links%1.fdb").arg(++Databases));
    CreateFixtureDatabase(database, schema);

    const TCliRun json = RunCli(
        {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--json"), database});
    const QJsonObject read = TargetOf(json, QStringLiteral("T"));
    // T must be read normally, with no error, even though reading E fails.
    QVERIFY2(read[QLatin1String("error")].isNull(), qPrintable(json.Out));
    QCOMPARE(read[QLatin1String("status")].toString(), QStringLiteral("behind"));
    QCOMPARE(read[QLatin1String("read")].toString(), QStringLiteral("from_generator"));
    QCOMPARE(read[QLatin1String("maximum")].toInteger(), 3);
    const QJsonObject failed = TargetOf(json, QStringLiteral("E"));
    // E's error carries the server's message, which names the external file; its generator's value
    // 7 is still reported, while its maximum stays null.
    QVERIFY2(failed[QLatin1String("error")].toString().contains(QStringLiteral("esterna.dat")),
             qPrintable(json.Out));
    QCOMPARE(failed[QLatin1String("value")].toInteger(), 7);
    QVERIFY(failed[QLatin1String("maximum")].isNull());
}

// An increment of 0, as a 2.5 backup restored by 2.5's gbak leaves it (the
// servers refuse to create one): the check calls it a fault, and the reset
// leaves the generator alone, since no value of it lets a second insert in;
// left behind its table, that is no success.
void TestCliLinks::zeroIncrementIsAFaultAndHeld()
{
    const QString database = NewDatabase();
    // Two rows, then GEN_CLIENTI_ID set back to 0, so the generator is behind its table before its
    // increment is made zero.
    QCOMPARE(Isql(database, Inserts({QStringLiteral("insert into CLIENTI default values;")}, 2) +
                                QStringLiteral("set generator GEN_CLIENTI_ID to 0; commit;\n")),
             QStringList());
    GiveZeroIncrement(database, QStringLiteral("GEN_CLIENTI_ID"));

    const TCliRun check = RunCli(
        {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--json"), database});
    QCOMPARE(check.ExitCode, 1);
    const QJsonObject checked = TargetOf(check, QStringLiteral("CLIENTI"));
    QCOMPARE(checked[QLatin1String("increment")].toInteger(), 0);
    QCOMPARE(checked[QLatin1String("status")].toString(), QStringLiteral("fault"));
    // The held reason quotes the statement that would restore an increment of 1.
    QVERIFY2(checked[QLatin1String("held")].toString().contains(
                 QStringLiteral("ALTER SEQUENCE \"GEN_CLIENTI_ID\" INCREMENT BY 1")),
             qPrintable(check.Out));

    const TCliRun reset = RunCli(
        {QStringLiteral("reset"), QStringLiteral("--all"), QStringLiteral("--json"), database});
    // Exit code 2 marks a reset that held a link back, apart from the 1 a check gives for its
    // findings.
    QVERIFY2(reset.ExitCode == 2, qPrintable(reset.Out + reset.Error));
    QCOMPARE(TargetOf(reset, QStringLiteral("CLIENTI"))[QLatin1String("outcome")].toString(),
             QStringLiteral("held"));
    // The reason must say that the generator stays behind ("resta indietro").
    QVERIFY2(TargetOf(reset, QStringLiteral("CLIENTI"))[QLatin1String("error")].toString().contains(
                 QStringLiteral("resta indietro")),
             qPrintable(reset.Out));
    // The generator is read straight from the database to show the reset left it untouched, still
    // at 0.
    const QStringList generator =
        Isql(database, QStringLiteral("select gen_id(GEN_CLIENTI_ID, 0) from rdb$database;\n"));
    QCOMPARE(generator, QStringList{QStringLiteral("0")});
}

void TestCliLinks::allNeedsCheckOrReset_data()
{
    QTest::addColumn<QStringList>("arguments");
    // links does not take --all.
    QTest::newRow("links --all") << QStringList{QStringLiteral("links"), QStringLiteral("--all")};
    // --all and --table are refused together.
    QTest::newRow("--all with --table")
        << QStringList{QStringLiteral("reset"), QStringLiteral("--all"), QStringLiteral("--table"),
                       QStringLiteral("clinica")};
    // --lower is refused unless --all is also given.
    QTest::newRow("--lower without --all")
        << QStringList{QStringLiteral("reset"), QStringLiteral("--lower")};
    // --lower is refused on check, even with --all.
    QTest::newRow("--lower with check")
        << QStringList{QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--lower")};
}

void TestCliLinks::allNeedsCheckOrReset()
{
    QFETCH(QStringList, arguments);
    // db.fdb is never created by this test, and the expected 64 with nothing on standard output
    // ties the refusal to the arguments alone.
    const TCliRun run = RunCli(arguments + QStringList{QStringLiteral("db.fdb")});
    QCOMPARE(run.ExitCode, 64);
    QVERIFY(run.Out.isEmpty());
}

// Runs the test object without a GUI application; the .moc include supplies the Q_OBJECT code for
// the class declared in this file.
QTEST_GUILESS_MAIN(TestCliLinks)
#include "tst_cli_links.moc"
