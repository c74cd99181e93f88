/*
 * Runs the program's check, then reset, then check again on a new fixture database, and compares
 * each JSON report with lines built from the fixture schema. Each data row names a server, the
 * type of clinica's key column and the largest key in that table. initTestCase stops the whole
 * test when either server is down, so the rows do not each fail for that reason. The int128 row
 * puts 2^63 - 1 in the table, and the reset must carry it through to cod_clin_gen.
 */
#include "CliTestSupport.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "TestServer.h"

#include <QTest>

// Lets a TTestServer pointer travel through a QTest data column and QFETCH.
Q_DECLARE_METATYPE(TTestServer *)

// check and reset of a database that a Firebird 3 or a Firebird 4 server
// holds, with the values of its report exact.
class TestCliServers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkResetCheck_data();
    void checkResetCheck();

private:
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
};

void TestCliServers::initTestCase()
{
    // A non-empty result becomes the failure message and ends the test before any row runs.
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
}

void TestCliServers::checkResetCheck_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<QString>("keyType"); // of clinica's key
    QTest::addColumn<QString>("largestKey");

    // The integer rows keep table 1's standard largest key, so only the key type changes between
    // servers.
    const QString standard = QString::number(TFixtureSchema::StandardMaximum(1));
    for (TTestServer *server : {&Fb3, &Fb4})
        QTest::addRow("%s: integer keys", qPrintable(server->Label))
            << server << QStringLiteral("integer") << standard;
    QTest::newRow("fb4: int128 key 2^63 - 1")
        << &Fb4 << QStringLiteral("int128") << QStringLiteral("9223372036854775807");
}

void TestCliServers::checkResetCheck()
{
    QFETCH(TTestServer *, server);
    QFETCH(QString, keyType);
    QFETCH(QString, largestKey);
    TFixtureSchema schema = TFixtureSchema::Standard();
    // Table 1 gets keys 1, the largest key and 2, so the largest key is not the last one stored.
    schema.Tables[1] = {true, keyType, {QStringLiteral("1"), largestKey, QStringLiteral("2")}};
    const QString name = server->NewDatabase(schema);

    const TCliRun before = RunCli({QStringLiteral("check"), QStringLiteral("--json"), name});
    const TCliRun reset = RunCli({QStringLiteral("reset"), QStringLiteral("--json"), name});
    const TCliRun after = RunCli({QStringLiteral("check"), QStringLiteral("--json"), name});

    // The first check exits 1 because every generator is still behind its table's maximum. Reset
    // and the second check exit 0.
    QCOMPARE(before.ExitCode, 1);
    QCOMPARE(reset.ExitCode, 0);
    QCOMPARE(after.ExitCode, 0);
    QStringList beforeLines, resetLines, afterLines;
    // Target 1 expects largestKey and the others their standard maximum. For the int128 row,
    // target 1 reads "9223372036854775807 <start> behind", then "<start> 9223372036854775807",
    // then "9223372036854775807 9223372036854775807 aligned".
    for (int index = 0; index < GeneratorTargetCount; ++index) {
        const QString maximum =
            index == 1 ? largestKey : QString::number(TFixtureSchema::StandardMaximum(index));
        const QString start = QString::number(TFixtureSchema::GeneratorStart);
        beforeLines << maximum + QLatin1Char(' ') + start + QStringLiteral(" behind");
        resetLines << start + QLatin1Char(' ') + maximum;
        afterLines << maximum + QLatin1Char(' ') + maximum + QStringLiteral(" aligned");
    }
    QCOMPARE(TargetFields(before, QStringLiteral("('maximum', 'value', 'status')")), beforeLines);
    QCOMPARE(TargetFields(reset, QStringLiteral("('before', 'after')")), resetLines);
    QCOMPARE(TargetFields(after, QStringLiteral("('maximum', 'value', 'status')")), afterLines);
    // Reads the generator straight from the database, so a report that claims alignment without
    // moving it still fails. toLongLong holds 2^63 - 1 exactly.
    QCOMPARE(TDatabaseChecker(name).GeneratorValue(QStringLiteral("cod_clin_gen")),
             largestKey.toLongLong());
}

QTEST_GUILESS_MAIN(TestCliServers)
#include "tst_cli_servers.moc"
