/*
 * Runs the reset of discovered links against live Firebird 3 and Firebird 4 test servers built on
 * the fixture schema. Each test creates a database, finds one table's link through DiscoverLinks,
 * and writes rows with the application's own inserts or with explicit keys. It then resets that
 * link on a fresh attachment and checks the TLinkReading and TTargetOutcome it reports, along with
 * the generator value read back afterwards. The last two tests add a second connection through
 * TOtherWriter. They check that a table with another transaction's pending insert is refused, and
 * that an insert made during a restart waits for the reserved table and gets the next key.
 */
#include "Attachment.h"
#include "DatabaseFacts.h"
#include "DiscoveredLinkReset.h"
#include "DiscoveryFixture.h"
#include "IdentityRestart.h"
#include "OtherWriter.h"
#include "ResetTestSupport.h"
#include "Statement.h"
#include "TestServer.h"
#include "Transaction.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

// Registering these types lets a server pointer and the two enums serve as data-table columns that
// QFETCH can read.
Q_DECLARE_METATYPE(TTestServer *)
Q_DECLARE_METATYPE(TKeyRead)
Q_DECLARE_METATYPE(TGeneratorStatus)

// Resets of discovered links on the fixture schema: which read each key
// takes, and identity columns restarted so that the application's own next
// insert goes through, on Firebird 3 and Firebird 4.
class TestDiscoveredLinkResetServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsFromTheGeneratorWhereAnIndexAllows_data();
    void readsFromTheGeneratorWhereAnIndexAllows();
    void restartedIdentityTakesTheNextKey_data();
    void restartedIdentityTakesTheNextKey();
    void identityOfATableInUseIsLeftAlone_data();
    void identityOfATableInUseIsLeftAlone();
    void insertDuringTheRestartWaitsForIt_data();
    void insertDuringTheRestartWaitsForIt();

private:
    // Both servers must already be running: initTestCase fails the whole object otherwise, and
    // names the server by its Label.
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
    // Used only by the generator-read test. The identity tests get their databases from the
    // server's NewDatabase instead.
    QTemporaryDir Dir;
};

namespace
{

// Each statement runs in its own read-write transaction and is committed at once, so the reset's
// separate attachment sees its rows.
void Execute(const TAttachment &attachment, const QString &statement)
{
    TTransaction transaction(attachment, TTransactionKind::ReadWrite);
    ExecuteStatement(attachment, transaction, statement);
    transaction.Commit();
}

// Reads the first column of the first row. An empty result or a null, such as max(ID) on an empty
// table, comes back as -1.
qint64 SelectInteger(const TAttachment &attachment, const QString &statement)
{
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    return SelectIntegers(attachment, transaction, statement, 1).value(0).value_or(-1);
}

// Returns the first link whose table name matches exactly, or a default link when none does.
// Callers catch that case through an empty GeneratorName or an Identity of None.
TDiscoveredLink DiscoveredLink(const TAttachment &attachment, const QString &table)
{
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    for (const TDiscoveredLink &link : DiscoverLinks(attachment, transaction).Links)
        if (link.Link.TableName == table)
            return link;
    return {};
}

// Resets link on an attachment of its own, as a run of one link.
QString Reset(const QString &name, const TDiscoveredLink &link, TLinkReading &reading,
              TTargetOutcome &outcome)
{
    // The reset gets an attachment of its own, so none of the test's transactions take part in it.
    // The tests treat an empty returned string as success.
    const TAttachment attachment(name);
    std::optional<TDatabaseFacts> facts;
    return ErrorOf(
        [&] { ResetDiscoveredLink(attachment, {link.Link}, facts, link, reading, outcome); });
}

} // namespace

void TestDiscoveredLinkResetServer::initTestCase()
{
    // Both servers are checked once, before any row runs, so a missing server gives one clear
    // message instead of a failure in every case.
    QVERIFY(Dir.isValid());
    for (const TTestServer *server : {&Fb3, &Fb4})
        QVERIFY2(
            server->IsRunning(),
            qPrintable(QStringLiteral("the %1 test server is not running").arg(server->Label)));
}

void TestDiscoveredLinkResetServer::readsFromTheGeneratorWhereAnIndexAllows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert"); // the application's insert; NUMBER counts 1, 2, 3
    QTest::addColumn<qint64>("generatorValue");
    QTest::addColumn<TKeyRead>("read");
    QTest::addColumn<TGeneratorStatus>("status");
    QTest::addColumn<qint64>("after"); // -1: left alone

    // Each table gets the keys 1, 2 and 3 through its own trigger.
    const QString clienti = QStringLiteral("insert into CLIENTI (NOME) values ('x')");
    // Keys 1, 2 and 3 with the generator at 1: the reading is Behind, and the generator is raised
    // to 3, the largest key.
    QTest::newRow("behind, ascending primary key")
        << "CLIENTI" << clienti << qint64{1} << TKeyRead::FromGenerator << TGeneratorStatus::Behind
        << qint64{3};
    // Generator at 3 equals the largest key: Aligned, nothing written, so after is -1.
    QTest::newRow("aligned, ascending primary key")
        << "CLIENTI" << clienti << qint64{3} << TKeyRead::FromGenerator << TGeneratorStatus::Aligned
        << qint64{-1};
    // At 5 the generator is above the largest key of 3: Ahead, and it is left at 5.
    QTest::newRow("ahead, ascending primary key")
        << "CLIENTI" << clienti << qint64{5} << TKeyRead::FromGenerator << TGeneratorStatus::Ahead
        << qint64{-1};
    // With the generator at 0 the key is read from the whole table instead of from the generator.
    // The result is still Behind, raised to 3.
    QTest::newRow("generator at 0: an empty table is told apart")
        << "CLIENTI" << clienti << qint64{0} << TKeyRead::WholeTable << TGeneratorStatus::Behind
        << qint64{3};
    // ARTICOLI takes its ID from NUMBER and a fixed CODICE. Its ascending unique key allows the
    // generator read: 2 is Behind and goes to 3.
    QTest::newRow("ascending unique key")
        << "ARTICOLI"
        << "insert into ARTICOLI (ID, CODICE) values (NUMBER, 0)" << qint64{2}
        << TKeyRead::FromGenerator << TGeneratorStatus::Behind << qint64{3};
    const QString senzaIndice = QStringLiteral("insert into SENZA_INDICE (ID) values (null)");
    // Without an index every key comes from a whole-table read, whether the generator is behind (1
    // to 3) or ahead (5, left alone).
    QTest::newRow("no index") << "SENZA_INDICE" << senzaIndice << qint64{1} << TKeyRead::WholeTable
                              << TGeneratorStatus::Behind << qint64{3};
    QTest::newRow("ahead, no index")
        << "SENZA_INDICE" << senzaIndice << qint64{5} << TKeyRead::WholeTable
        << TGeneratorStatus::Ahead << qint64{-1};
    // A descending index does not allow the generator read, so the whole table is read.
    QTest::newRow("descending index only")
        << "DISCENDENTE"
        << "insert into DISCENDENTE (ID) values (0)" << qint64{1} << TKeyRead::WholeTable
        << TGeneratorStatus::Behind << qint64{3};
}

void TestDiscoveredLinkResetServer::readsFromTheGeneratorWhereAnIndexAllows()
{
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(qint64, generatorValue);
    QFETCH(TKeyRead, read);
    QFETCH(TGeneratorStatus, status);
    QFETCH(qint64, after);

    // Every row of this test reuses one file name, so the previous row's database is removed
    // before the new one is created with the Firebird 3 discovery schema.
    const QString name = Dir.filePath(QStringLiteral("reads.fdb"));
    QFile::remove(name);
    CreateFixtureDatabase(name, DiscoverySchema(3));
    TDiscoveredLink link;
    {
        const TAttachment attachment(name);
        link = DiscoveredLink(attachment, table);
        for (int number = 1; number <= 3; ++number)
            Execute(attachment,
                    QString(insert).replace(QStringLiteral("NUMBER"), QString::number(number)));
        // The generator is set after the three inserts, so the value each trigger drew is
        // overwritten by the row's chosen starting point.
        Execute(attachment, QStringLiteral("set generator %1 to %2")
                                .arg(link.Link.GeneratorName)
                                .arg(generatorValue));
    }
    // Fails the row clearly if DiscoveredLink found no link for the table.
    QVERIFY(!link.Link.GeneratorName.isEmpty());

    TLinkReading reading;
    TTargetOutcome outcome;
    QCOMPARE(Reset(name, link, reading, outcome), QString());
    QCOMPARE(reading.Read, read);
    QCOMPARE(reading.Status, status);
    QCOMPARE(outcome.Before, generatorValue);
    QCOMPARE(outcome.After.value_or(-1), after);
    const TAttachment attachment(name);
    // The generator read back must equal after, or the value set above when after is -1 and the
    // generator was left alone.
    QCOMPARE(SelectInteger(attachment, QStringLiteral("select gen_id(%1, 0) from rdb$database")
                                           .arg(link.Link.GeneratorName)),
             after < 0 ? generatorValue : after);
}

void TestDiscoveredLinkResetServer::restartedIdentityTakesTheNextKey_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<int>("firebirdVersion");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insertWithKey"); // KEY is the key

    const QString byDefault = QStringLiteral("insert into PAZIENTI (ID, NOME) values (KEY, 'x')");
    // PAZIENTI's identity takes an explicit key on both versions. VISITE's generated-always
    // identity needs "overriding system value" for the import's keys and runs on Firebird 4 only.
    QTest::newRow("fb3 by default") << &Fb3 << 3 << "PAZIENTI" << byDefault;
    QTest::newRow("fb4 by default") << &Fb4 << 4 << "PAZIENTI" << byDefault;
    QTest::newRow("fb4 always") << &Fb4 << 4 << "VISITE"
                                << "insert into VISITE (ID, PAZIENTE) overriding system value "
                                   "values (KEY, 1)";
}

// Keys written by an import leave the identity behind; after the reset the
// application's insert, which leaves the key to the identity, gets the next
// key above them.
void TestDiscoveredLinkResetServer::restartedIdentityTakesTheNextKey()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, firebirdVersion);
    QFETCH(QString, table);
    QFETCH(QString, insertWithKey);

    // Each row gets a new database on the chosen server, built with the schema for that server's
    // version.
    const QString name = server->NewDatabase(DiscoverySchema(firebirdVersion));
    TDiscoveredLink link;
    {
        const TAttachment attachment(name);
        link = DiscoveredLink(attachment, table);
        // The keys are written out of order, so the largest, 300, is not the last one inserted.
        for (const int key : {100, 300, 200})
            Execute(attachment,
                    QString(insertWithKey).replace(QStringLiteral("KEY"), QString::number(key)));
    }
    // Guards against a link that is not an identity, including the empty link when the table was
    // not found.
    QVERIFY(link.Facts.Identity != TIdentityKind::None);

    TLinkReading reading;
    TTargetOutcome outcome;
    QCOMPARE(Reset(name, link, reading, outcome), QString());
    QCOMPARE(reading.Status, TGeneratorStatus::Behind);
    // The identity is restarted so that it stands at 300, the largest imported key.
    QCOMPARE(outcome.After, std::optional<qint64>(300));

    const TAttachment attachment(name);
    // The key left to the identity, as the application inserts.
    QCOMPARE(ErrorOf([&] {
                 // The insert leaves out ID, as the application does, so the key comes from the
                 // restarted identity.
                 Execute(attachment,
                         table == QLatin1String("PAZIENTI")
                             ? QStringLiteral("insert into PAZIENTI (NOME) values ('y')")
                             : QStringLiteral("insert into VISITE (PAZIENTE) values (2)"));
             }),
             QString());
    // 300 plus an increment of 1 gives 301, above every imported key.
    QCOMPARE(SelectInteger(attachment, QStringLiteral("select max(ID) from %1").arg(table)),
             qint64{301});
}

void TestDiscoveredLinkResetServer::identityOfATableInUseIsLeftAlone_data()
{
    // Same rows as the concurrent test: one per server, with its Firebird version.
    insertDuringTheRestartWaitsForIt_data();
}

// Another connection's open transaction has inserted into the table: the
// identity is not restarted under it, and the user learns why. On Firebird 3
// too the table is reserved, not only read with a wait for pending rows.
void TestDiscoveredLinkResetServer::identityOfATableInUseIsLeftAlone()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, firebirdVersion);

    const QString name = server->NewDatabase(DiscoverySchema(firebirdVersion));
    const TAttachment attachment(name);
    const TDiscoveredLink link = DiscoveredLink(attachment, QStringLiteral("PAZIENTI"));
    // Committed at once, so the table has a key of 50 that the reset can read.
    Execute(attachment, QStringLiteral("insert into PAZIENTI (ID) values (50)"));
    // The other connection's insert stays uncommitted, so its transaction is still writing to
    // PAZIENTI when the reset runs.
    TOtherWriter application(name);
    application.Execute(QStringLiteral("insert into PAZIENTI (NOME) values ('y')"));
    const QString generatorValue =
        QStringLiteral("select gen_id(\"%1\", 0) from rdb$database").arg(link.Link.GeneratorName);
    // Read before the reset, to show afterwards that the generator did not move.
    const qint64 before = SelectInteger(attachment, generatorValue);

    TLinkReading reading;
    TTargetOutcome outcome;
    const QString error = Reset(name, link, reading, outcome);
    // The refusal is in the program's own words: it begins with "Altre connessioni " and names the
    // table.
    QVERIFY2(error.startsWith(QStringLiteral("Altre connessioni ")) &&
                 error.contains(QStringLiteral("la tabella PAZIENTI")),
             qPrintable(error));
    // No After means no value was written, which the unchanged generator below confirms.
    QVERIFY(!outcome.After);
    QCOMPARE(SelectInteger(attachment, generatorValue), before);
}

void TestDiscoveredLinkResetServer::insertDuringTheRestartWaitsForIt_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<int>("firebirdVersion");

    QTest::newRow("fb3") << &Fb3 << 3;
    QTest::newRow("fb4") << &Fb4 << 4;
}

// The application inserts while the identity is being restarted: its insert
// waits for the reserved table and draws its key only after the restart, so
// the key follows the largest instead of repeating one.
void TestDiscoveredLinkResetServer::insertDuringTheRestartWaitsForIt()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, firebirdVersion);

    const QString name = server->NewDatabase(DiscoverySchema(firebirdVersion));
    const TAttachment attachment(name);
    const TDiscoveredLink link = DiscoveredLink(attachment, QStringLiteral("PAZIENTI"));
    // A committed key of 300 is the largest the restart must go past.
    Execute(attachment, QStringLiteral("insert into PAZIENTI (ID) values (300)"));
    const QString generatorValue =
        QStringLiteral("select gen_id(\"%1\", 0) from rdb$database").arg(link.Link.GeneratorName);
    const qint64 before = SelectInteger(attachment, generatorValue);

    // The table is reserved before the writer's thread starts, so the writer's insert has to wait
    // for this transaction.
    std::unique_ptr<TTransaction> reserved = ReservingTransaction(attachment, link.Link);
    QString insertError;
    // Only the thread writes insertError, and it is read only after join.
    std::thread application([&] {
        insertError = ErrorOf([&] {
            TOtherWriter writer(name);
            writer.Execute(QStringLiteral("insert into PAZIENTI (NOME) values ('y')"));
            writer.Commit();
        });
    });
    // Long enough for the insert to reach the table and wait.
    QThread::msleep(1000);
    // The restart runs inside the reserving transaction, given the value read before and the
    // largest key, 300.
    const QString restartError =
        ErrorOf([&] { RestartIdentity(attachment, *reserved, link.Link, before, 300, 1); });
    // Ends the transaction should the restart have failed before its commit.
    reserved.reset();
    application.join();

    QCOMPARE(restartError, QString());
    QCOMPARE(insertError, QString());
    // The waiting insert drew its key after the restart, so it got 301 instead of repeating an
    // existing key.
    QCOMPARE(SelectInteger(attachment, QStringLiteral("select max(ID) from PAZIENTI")),
             qint64{301});
}

QTEST_GUILESS_MAIN(TestDiscoveredLinkResetServer)
#include "tst_discovered_link_reset_server.moc"
