#include "CuttingProxy.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "ResetTestSupport.h"
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <thread>

enum class TEntry { Run, Single };
enum class TExpected { Reset, Error, Unknown };
Q_DECLARE_METATYPE(TTestServer *)
Q_DECLARE_METATYPE(TCuttingProxy::TCut)
Q_DECLARE_METATYPE(TEntry)
Q_DECLARE_METATYPE(TExpected)

// The connection fails while the reset moves a generator, so that the server
// may or may not have moved it: the report must say what the database
// holds, or that it cannot tell, and never guess. The servers leave the wire
// unencrypted, so that the proxy between them and the reset can see the
// statement that moves the generator.
class TestLostMoveAnswer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectionLostDuringMove_data();
    void connectionLostDuringMove();

private:
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_PLAIN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_PLAIN_FB4_SERVER_DIR"};
};

namespace
{

// The start of the statement that moves a generator, as it travels.
const QByteArray MoveStatement = QByteArrayLiteral("execute block returns (generator_value");
constexpr int Clinica = 1;
constexpr int Contab = 3;
constexpr qint64 Untouched = TFixtureSchema::GeneratorStart;
constexpr qint64 AboveTable = 1000;
constexpr int CutTimeoutMs = 30000;

QString ThroughProxy(const QString &name, int proxyPort)
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(proxyPort).arg(name.section(QLatin1Char(':'), 1));
}

// What the reset of clinica reported: the value after the move, or an error.
struct TReported {
    std::optional<qint64> After;
    QString Error;
    bool OutcomeUnknown = false;
    bool ContabReset = false; // the run went on to contab and reset it
};

TReported Reset(TGeneratorReset &reset, TEntry entry, const QString &name)
{
    TReported reported;
    if (entry == TEntry::Single) {
        reported.Error =
            ErrorOf([&] { reset.ResetGenerator(name, GeneratorTargets[Clinica].Link); });
        return reported;
    }
    const TResetReport report = reset.ResetOnOneAttachment(
        name, {GeneratorTargets[Clinica].Link, GeneratorTargets[Contab].Link});
    reported.After = report.Outcomes.value(0).After;
    reported.Error = report.Outcomes.value(0).Error;
    reported.OutcomeUnknown = report.Outcomes.value(0).OutcomeUnknown;
    reported.ContabReset = report.Outcomes.size() == 2 && report.Outcomes[1].After.has_value();
    return reported;
}

} // namespace

void TestLostMoveAnswer::initTestCase()
{
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
}

void TestLostMoveAnswer::connectionLostDuringMove_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<TEntry>("entry");
    QTest::addColumn<TCuttingProxy::TCut>("cut");
    QTest::addColumn<bool>("refuseReconnect");
    QTest::addColumn<bool>("lowering"); // the generator lies above its table
    QTest::addColumn<TExpected>("expected");
    QTest::addColumn<bool>("moved"); // the server moved the generator

    using enum TCuttingProxy::TCut;
    for (TTestServer *server : {&Fb3, &Fb4}) {
        for (const TEntry entry : {TEntry::Run, TEntry::Single}) {
            const char *label = server == &Fb3 ? "fb3" : "fb4";
            const char *entryLabel = entry == TEntry::Run ? "run" : "single";
            QTest::addRow("%s %s: answer lost, read back", label, entryLabel)
                << server << entry << AfterAnswer << false << false << TExpected::Reset << true;
            QTest::addRow("%s %s: answer lost, lowering, read back", label, entryLabel)
                << server << entry << AfterAnswer << false << true << TExpected::Reset << true;
            QTest::addRow("%s %s: answer lost, no reconnect", label, entryLabel)
                << server << entry << AfterAnswer << true << false << TExpected::Unknown << true;
            QTest::addRow("%s %s: request lost, read back", label, entryLabel)
                << server << entry << BeforeRequest << false << false << TExpected::Error << false;
            QTest::addRow("%s %s: request lost, no reconnect", label, entryLabel)
                << server << entry << BeforeRequest << true << false << TExpected::Unknown << false;
            QTest::addRow("%s %s: aborted while the answer is held", label, entryLabel)
                << server << entry << HoldAnswer << false << false << TExpected::Unknown << true;
        }
    }
}

void TestLostMoveAnswer::connectionLostDuringMove()
{
    QFETCH(TTestServer *, server);
    QFETCH(TEntry, entry);
    QFETCH(TCuttingProxy::TCut, cut);
    QFETCH(bool, refuseReconnect);
    QFETCH(bool, lowering);
    QFETCH(TExpected, expected);
    QFETCH(bool, moved);
    const QString name = server->NewDatabase(TFixtureSchema::Standard());
    if (lowering)
        TDatabaseChecker(name).SingleValue(
            QStringLiteral("select gen_id(cod_clin_gen, %1) from rdb$database")
                .arg(AboveTable - Untouched));
    const qint64 maximum = TFixtureSchema::StandardMaximum(Clinica);
    TCuttingProxy proxy(server->PortNumber(), MoveStatement, cut, refuseReconnect);
    TGeneratorReset reset;

    TReported reported;
    std::thread run([&] { reported = Reset(reset, entry, ThroughProxy(name, proxy.Port())); });
    if (cut == TCuttingProxy::TCut::HoldAnswer) {
        // Closing the window or a signal, while the move's answer is on its way.
        const QDeadlineTimer deadline(CutTimeoutMs);
        while (!proxy.HasCut() && !deadline.hasExpired())
            QThread::msleep(10);
        reset.Abort();
    }
    run.join();

    QVERIFY(proxy.HasCut());
    TDatabaseChecker checker(name);
    const qint64 inDatabase = checker.GeneratorValue(QStringLiteral("cod_clin_gen"));
    QCOMPARE(inDatabase, moved ? maximum : lowering ? AboveTable : Untouched);
    switch (expected) {
    case TExpected::Reset:
        QCOMPARE(reported.Error, QString());
        if (entry == TEntry::Run)
            QCOMPARE(reported.After, inDatabase);
        break;
    case TExpected::Error:
        QCOMPARE(reported.Error, QStringLiteral("Error reading data from the connection."));
        QCOMPARE(reported.After, std::nullopt);
        break;
    case TExpected::Unknown:
        QVERIFY2(
            reported.Error.contains(QStringLiteral("potrebbe essere stato reimpostato oppure no")),
            qPrintable(reported.Error));
        QVERIFY2(reported.Error.contains(QStringLiteral("select gen_id(cod_clin_gen, 0)")),
                 qPrintable(reported.Error));
        QCOMPARE(reported.After, std::nullopt);
        break;
    }
    if (entry == TEntry::Run)
        QCOMPARE(reported.OutcomeUnknown, expected == TExpected::Unknown);
    // A run goes on where the generator was read back as moved, on a new
    // connection, and ends where it was not.
    const bool goesOn = entry == TEntry::Run && expected == TExpected::Reset;
    QCOMPARE(reported.ContabReset, goesOn);
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_contab_gen")),
             goesOn ? TFixtureSchema::StandardMaximum(Contab) : Untouched);
}

QTEST_GUILESS_MAIN(TestLostMoveAnswer)
#include "tst_lost_move_answer.moc"
