/*
 * Resets only clinica's generator through a proxy that cuts the connection around the statement
 * that moves the generator. It runs once with a text report and once with JSON. Each time it
 * checks the exit code, the report and the generator's value read back afterwards from the
 * database. Each run gets its own fixture database, so the text run cannot change what the JSON
 * run starts from. The rows cover three cases: an answer lost with reconnecting allowed, an answer
 * lost with reconnecting refused, and a request lost before the move.
 */
#include "CliTestSupport.h"
#include "CuttingProxy.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Lets TCut values be QTest column types and QFETCH targets.
Q_DECLARE_METATYPE(TCuttingProxy::TCut)

// How the report tells a reset whose move of the generator lost its answer,
// in text, in JSON and in the exit status, so that a script can tell a
// generator that may have been set from one that was not.
class TestCliUnknownOutcome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void moveAnswerLost_data();
    void moveAnswerLost();

private:
    // A server that leaves the wire unencrypted, for the proxy to see the
    // statement that moves the generator.
    TTestServer Server{QStringLiteral("fb3"), "SETGEN_PLAIN_SERVER_DIR"};
};

namespace
{

// Start of the move statement as it crosses the unencrypted wire, which the proxy is given so that
// it knows where to cut.
const QByteArray MoveStatement = QByteArrayLiteral("execute block returns (generator_value");
// Index of clinica both in GeneratorTargets and in StandardMaximum.
constexpr int Clinica = 1;

struct TProxiedRun {
    TCliRun Run;
    qint64 Generator = 0; // cod_clin_gen after the run
};

// Returns the program's run together with the generator's value after it, so the report can be
// checked against what the server actually holds.
TProxiedRun ResetThroughProxy(TTestServer &server, TCuttingProxy::TCut cut, bool refuseReconnect,
                              const QStringList &options)
{
    const QString name = server.NewDatabase(TFixtureSchema::Standard());
    TCuttingProxy proxy(server.PortNumber(), MoveStatement, cut, refuseReconnect);
    TProxiedRun proxied;
    proxied.Run = RunCli(
        QStringList{QStringLiteral("reset"), QStringLiteral("--table"), QStringLiteral("clinica")}
        << options
        << QStringLiteral("127.0.0.1/%1:%2")
               .arg(proxy.Port())
               .arg(name.section(QLatin1Char(':'), 1)));
    // Read directly from the server, not through the proxy, so the value is what the server
    // committed whatever the program reported.
    proxied.Generator = TDatabaseChecker(name).GeneratorValue(QStringLiteral("cod_clin_gen"));
    return proxied;
}

} // namespace

void TestCliUnknownOutcome::initTestCase()
{
    QVERIFY2(Server.IsRunning(), "the test server is not running");
}

void TestCliUnknownOutcome::moveAnswerLost_data()
{
    QTest::addColumn<TCuttingProxy::TCut>("cut");
    QTest::addColumn<bool>("refuseReconnect");
    QTest::addColumn<QString>("outcome"); // as JSON gives it
    QTest::addColumn<QString>("textOutcome");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("moved");

    using enum TCuttingProxy::TCut;
    // An answer lost with reconnecting allowed is read back and counts as reset, exit 0. Refused,
    // it stays unknown with exit 3, though the generator did move. A request lost before the move
    // is a plain error with exit 2, and the generator stays at its start.
    QTest::newRow("answer lost, read back") << AfterAnswer << false << "reset"
                                            << "reimpostato" << 0 << true;
    QTest::newRow("answer lost, no reconnect") << AfterAnswer << true << "unknown"
                                               << "esito incerto" << 3 << true;
    QTest::newRow("request lost, read back") << BeforeRequest << false << "error"
                                             << "errore" << 2 << false;
}

void TestCliUnknownOutcome::moveAnswerLost()
{
    QFETCH(TCuttingProxy::TCut, cut);
    QFETCH(bool, refuseReconnect);
    QFETCH(QString, outcome);
    QFETCH(QString, textOutcome);
    QFETCH(int, exitCode);
    QFETCH(bool, moved);
    const qint64 maximum = TFixtureSchema::StandardMaximum(Clinica);
    const qint64 generator = moved ? maximum : TFixtureSchema::GeneratorStart;

    const TProxiedRun text = ResetThroughProxy(Server, cut, refuseReconnect, {});
    QCOMPARE(text.Generator, generator);
    QCOMPARE(text.Run.ExitCode, exitCode);
    // The third line of the text report is clinica's row, which ends with the outcome word.
    const QString row = text.Run.Out.section(QLatin1Char('\n'), 2, 2);
    QVERIFY2(row.startsWith(QStringLiteral("Clinica")) && row.endsWith(textOutcome),
             qPrintable(text.Run.Out));
    // Everything from the fourth line on is the report's closing message.
    const QString ending = text.Run.Out.section(QLatin1Char('\n'), 3);
    if (outcome == QStringLiteral("unknown"))
        QVERIFY2(ending.startsWith(QStringLiteral("Esito incerto: Clinica: Il generatore "
                                                  "cod_clin_gen potrebbe essere stato "
                                                  "reimpostato oppure no")),
                 qPrintable(text.Run.Out));
    else if (outcome == QStringLiteral("error"))
        QCOMPARE(ending,
                 QStringLiteral("Errore: Clinica: Error reading data from the connection.\n"));
    else
        QCOMPARE(ending, QStringLiteral("Operazione effettuata con successo\n"));

    const TProxiedRun json =
        ResetThroughProxy(Server, cut, refuseReconnect, {QStringLiteral("--json")});
    QCOMPARE(json.Generator, generator);
    QCOMPARE(json.Run.ExitCode, exitCode);
    const QJsonObject database =
        QJsonDocument::fromJson(json.Run.Out.toUtf8())[QLatin1String("databases")][0].toObject();
    const QJsonObject target = database[QLatin1String("targets")].toArray()[0].toObject();
    QCOMPARE(target[QLatin1String("outcome")].toString(), outcome);
    QCOMPARE(target[QLatin1String("after")],
             outcome == QStringLiteral("reset") ? QJsonValue(maximum) : QJsonValue());
    // Only an error is one; the database's error says why the run ended.
    QCOMPARE(target[QLatin1String("error")].isNull(), outcome != QStringLiteral("error"));
    // The database carries an error for both unknown and error outcomes, which is what makes the
    // run's exit status non-zero.
    QCOMPARE(database[QLatin1String("error")].isNull(), outcome == QStringLiteral("reset"));
}

QTEST_GUILESS_MAIN(TestCliUnknownOutcome)
#include "tst_cli_unknown_outcome.moc"
