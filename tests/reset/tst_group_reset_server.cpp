/*
 * Runs generator resets against real Firebird 3 and Firebird 4 servers on fixture databases.
 * Helpers open their own attachments and transactions for each statement. They find the discovered
 * link of one table and run a one-link group reset, which reports an error text instead of
 * throwing. Tests seed keys, move the generator or restart the identity, and then check the
 * outcome and the generator value stored afterwards. Other tests open a second connection through
 * TOtherWriter or a reserving transaction, and check that a table in use makes the reset leave the
 * generator untouched. They also check that a concurrent insert waits until the restart has
 * finished.
 */
#include "Attachment.h"
#include "DatabaseFacts.h"
#include "DiscoveryFixture.h"
#include "GeneratorReset.h"
#include "GeneratorTargets.h"
#include "GroupReset.h"
#include "IdentityRestart.h"
#include "OtherWriter.h"
#include "ResetTestSupport.h"
#include "Statement.h"
#include "TableGuard.h"
#include "TestServer.h"
#include "Transaction.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <thread>

// Registers the pointer and enum types so that QTest data columns can carry them.
Q_DECLARE_METATYPE(TTestServer *)
Q_DECLARE_METATYPE(TKeyRead)
Q_DECLARE_METATYPE(TGeneratorStatus)
Q_DECLARE_METATYPE(TAheadGenerator)

// Resets of discovered links on the fixture schema: which read each key
// takes, and identity columns restarted so that the application's own next
// insert goes through, on Firebird 3 and Firebird 4.
class TestGroupResetServer : public QObject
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
    void sharedGeneratorMovesOnceForAllItsTables_data();
    void sharedGeneratorMovesOnceForAllItsTables();

private:
    // Each server is named by a label and an environment variable. initTestCase fails the whole
    // run if either server is not reachable.
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
    // Holds the database files that are re-created row by row in
    // readsFromTheGeneratorWhereAnIndexAllows.
    QTemporaryDir Dir;
};

namespace
{

// Runs a statement in a read-write transaction of its own and commits it at once, so later reads
// on other attachments see the change.
void Execute(const TAttachment &attachment, const QString &statement)
{
    TTransaction transaction(attachment, TTransactionKind::ReadWrite);
    ExecuteStatement(attachment, transaction, statement);
    transaction.Commit();
}

// Reads the first integer of the first row. It gives -1 when no row or no value comes back, so a
// missing result shows as a mismatch, not as 0.
qint64 SelectInteger(const TAttachment &attachment, const QString &statement)
{
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    return SelectIntegers(attachment, transaction, statement, 1).value(0).value_or(-1);
}

// Discovers the links in a read-only transaction and picks the one whose table matches exactly.
TDiscoveredLink DiscoveredLink(const TAttachment &attachment, const QString &table)
{
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    const QList<TDiscoveredLink> links = DiscoverLinks(attachment, transaction).Links;
    const auto found = std::find_if(links.begin(), links.end(), [&](const TDiscoveredLink &link) {
        return link.Link.TableName == table;
    });
    // An unknown table yields a default link, so a caller should check, for example, that
    // GeneratorName is not empty.
    return found == links.end() ? TDiscoveredLink{} : *found;
}

// Resets link on an attachment of its own, as a run of one link.
QString Reset(const QString &name, const TDiscoveredLink &link, TGroupOutcome &outcome,
              TAheadGenerator ahead = TAheadGenerator::Keep)
{
    // A fresh attachment, so the reset sees only committed work from the other attachments.
    const TAttachment attachment(name, ClinicLogin());
    // Passed in empty, for ResetGeneratorGroup to use as it needs.
    std::optional<TDatabaseFacts> facts;
    // ErrorOf turns a failure into its message, so an empty string means the reset went through.
    return ErrorOf(
        [&] { ResetGeneratorGroup(attachment, {link.Link}, facts, {link}, ahead, outcome); });
}

// One generator for the keys of two tables, each given by its trigger; the
// larger key lies in the second table, and the generator is behind both.
TFixtureSchema SharedGeneratorSchema()
{
    // Turns off every standard fixture table and generator, so only the script below defines the
    // schema.
    TFixtureSchema schema;
    for (TFixtureTable &table : schema.Tables)
        table.Present = false;
    schema.GeneratorsPresent = false;
    // The keys in CITTA are 1 and 3 and the keys in PROVINCE are 2 and 50, while GEN_COMUNE stands
    // at 2. A reset that looked only at CITTA would set it to 3, and the next PROVINCE insert
    // could then reach a key that already exists.
    schema.FurtherScript = QStringLiteral(R"SQL(
create generator GEN_COMUNE;
create table CITTA (ID integer not null primary key);
create table PROVINCE (ID integer not null primary key);
set term ^;
create trigger CITTA_BI for CITTA before insert as
begin if (NEW.ID is null) then NEW.ID = gen_id(GEN_COMUNE, 1); end^
create trigger PROVINCE_BI for PROVINCE before insert as
begin if (NEW.ID is null) then NEW.ID = gen_id(GEN_COMUNE, 1); end^
set term ;^
insert into CITTA (ID) values (1);
insert into CITTA (ID) values (3);
insert into PROVINCE (ID) values (2);
insert into PROVINCE (ID) values (50);
set generator GEN_COMUNE to 2;
)SQL");
    return schema;
}

} // namespace

void TestGroupResetServer::initTestCase()
{
    // Every data row needs both servers, so one missing server fails here with the list of what is
    // down.
    QVERIFY(Dir.isValid());
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
}

void TestGroupResetServer::readsFromTheGeneratorWhereAnIndexAllows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert"); // the application's insert; NUMBER counts 1, 2, 3
    QTest::addColumn<qint64>("generatorValue");
    QTest::addColumn<TAheadGenerator>("ahead");
    QTest::addColumn<TKeyRead>("read");
    QTest::addColumn<TGeneratorStatus>("status");
    QTest::addColumn<qint64>("after");

    // Keep leaves a generator that is ahead where it is. Lower brings it back down to the largest
    // key.
    constexpr TAheadGenerator keep = TAheadGenerator::Keep;
    constexpr TAheadGenerator lower = TAheadGenerator::Lower;
    // Each table gets the keys 1, 2 and 3 through its own trigger or identity.
    const QString clienti = QStringLiteral("insert into CLIENTI (NOME) values ('x')");
    // Keys 1 to 3 with the generator at 1: Behind, so the reset moves it up to 3.
    QTest::newRow("behind, ascending primary key")
        << "CLIENTI" << clienti << qint64{1} << keep << TKeyRead::FromGenerator
        << TGeneratorStatus::Behind << qint64{3};
    QTest::newRow("aligned, ascending primary key")
        << "CLIENTI" << clienti << qint64{3} << keep << TKeyRead::FromGenerator
        << TGeneratorStatus::Aligned << qint64{3};
    QTest::newRow("ahead, ascending primary key")
        << "CLIENTI" << clienti << qint64{5} << keep << TKeyRead::FromGenerator
        << TGeneratorStatus::Ahead << qint64{5};
    // With Lower, the read must cover the whole table, because reading from 5 upwards finds
    // nothing, and so it finds the real maximum 3.
    QTest::newRow("ahead, lowered: the whole table tells the largest key")
        << "CLIENTI" << clienti << qint64{5} << lower << TKeyRead::WholeTable
        << TGeneratorStatus::Ahead << qint64{3};
    QTest::newRow("aligned, not lowered")
        << "CLIENTI" << clienti << qint64{3} << lower << TKeyRead::FromGenerator
        << TGeneratorStatus::Aligned << qint64{3};
    // At 0 a read from the generator upwards cannot tell an empty table from a full one, so the
    // whole table is read. It still finds 3.
    QTest::newRow("generator at 0: an empty table is told apart")
        << "CLIENTI" << clienti << qint64{0} << keep << TKeyRead::WholeTable
        << TGeneratorStatus::Behind << qint64{3};
    QTest::newRow("ascending unique key")
        << "ARTICOLI"
        << "insert into ARTICOLI (ID, CODICE) values (NUMBER, 0)" << qint64{2} << keep
        << TKeyRead::FromGenerator << TGeneratorStatus::Behind << qint64{3};
    const QString senzaIndice = QStringLiteral("insert into SENZA_INDICE (ID) values (null)");
    // Without an index, a read from the generator gives no advantage, so every case in
    // SENZA_INDICE reads the whole table.
    QTest::newRow("no index") << "SENZA_INDICE" << senzaIndice << qint64{1} << keep
                              << TKeyRead::WholeTable << TGeneratorStatus::Behind << qint64{3};
    QTest::newRow("ahead, no index")
        << "SENZA_INDICE" << senzaIndice << qint64{5} << keep << TKeyRead::WholeTable
        << TGeneratorStatus::Ahead << qint64{5};
    // A descending index does not serve a read that starts from the generator and goes upwards, so
    // the whole table is read, as with no index.
    QTest::newRow("descending index only")
        << "DISCENDENTE"
        << "insert into DISCENDENTE (ID) values (0)" << qint64{1} << keep << TKeyRead::WholeTable
        << TGeneratorStatus::Behind << qint64{3};
    const QString pazienti = QStringLiteral("insert into PAZIENTI (NOME) values ('x')");
    QTest::newRow("identity behind")
        << "PAZIENTI" << pazienti << qint64{1} << keep << TKeyRead::FromGenerator
        << TGeneratorStatus::Behind << qint64{3};
    QTest::newRow("identity ahead")
        << "PAZIENTI" << pazienti << qint64{5} << keep << TKeyRead::FromGenerator
        << TGeneratorStatus::Ahead << qint64{5};
    QTest::newRow("identity ahead, lowered")
        << "PAZIENTI" << pazienti << qint64{5} << lower << TKeyRead::WholeTable
        << TGeneratorStatus::Ahead << qint64{3};
}

void TestGroupResetServer::readsFromTheGeneratorWhereAnIndexAllows()
{
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(qint64, generatorValue);
    QFETCH(TAheadGenerator, ahead);
    QFETCH(TKeyRead, read);
    QFETCH(TGeneratorStatus, status);
    QFETCH(qint64, after);

    // The same file name serves every row, so the old database is removed before the fixture is
    // created again.
    const QString name = Dir.filePath(QStringLiteral("reads.fdb"));
    QFile::remove(name);
    CreateFixtureDatabase(name, DiscoverySchema(3));
    TDiscoveredLink link;
    {
        const TAttachment attachment(name, ClinicLogin());
        link = DiscoveredLink(attachment, table);
        // NUMBER becomes 1, 2 and 3 for the tables whose insert writes the key. The other tables
        // take the keys 1 to 3 from their trigger or identity.
        for (int number = 1; number <= 3; ++number)
            Execute(attachment,
                    QString(insert).replace(QStringLiteral("NUMBER"), QString::number(number)));
        // Firebird 3 sets an identity's generator to the value it restarts with.
        Execute(attachment, link.Facts.Identity != TIdentityKind::None
                                ? QStringLiteral("alter table %1 alter column %2 restart with %3")
                                      .arg(table, link.Link.KeyColumn)
                                      .arg(generatorValue)
                                : QStringLiteral("set generator %1 to %2")
                                      .arg(link.Link.GeneratorName)
                                      .arg(generatorValue));
    }
    // Checked only after the attachment is closed. A table that was not discovered would otherwise
    // show up as confusing SQL errors.
    QVERIFY(!link.Link.GeneratorName.isEmpty());

    TGroupOutcome outcome;
    QCOMPARE(Reset(name, link, outcome, ahead), QString());
    // One link was given, so exactly one link outcome must come back.
    QCOMPARE(outcome.Links.size(), 1);
    QCOMPARE(outcome.Links[0].Read, read);
    QCOMPARE(outcome.Generator.Value, generatorValue);
    QCOMPARE(outcome.Generator.After, after);
    // LeftAhead holds only when the generator was ahead and Keep was asked for. An ahead generator
    // with Lower is moved back and is not left ahead.
    QCOMPARE(outcome.Generator.LeftAhead,
             status == TGeneratorStatus::Ahead && ahead == TAheadGenerator::Keep);
    // Read from the generator up, a table whose keys all lie below it has no
    // largest key to show.
    QCOMPARE(outcome.Links[0].Maximum,
             status == TGeneratorStatus::Ahead && read == TKeyRead::FromGenerator
                 ? std::nullopt
                 : std::optional<qint64>(3));
    // The stored value is read on a new attachment, so the value compared is the one committed by
    // the reset.
    const TAttachment attachment(name, ClinicLogin());
    // gen_id with a step of 0 reads the generator without moving it.
    QCOMPARE(SelectInteger(attachment, QStringLiteral("select gen_id(%1, 0) from rdb$database")
                                           .arg(link.Link.GeneratorName)),
             after);
}

void TestGroupResetServer::restartedIdentityTakesTheNextKey_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<int>("firebirdVersion");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insertWithKey"); // KEY is the key

    // KEY is replaced by each imported key, so these inserts go past the identity.
    const QString byDefault = QStringLiteral("insert into PAZIENTI (ID, NOME) values (KEY, 'x')");
    QTest::newRow("fb3 by default") << &Fb3 << 3 << "PAZIENTI" << byDefault;
    QTest::newRow("fb4 by default") << &Fb4 << 4 << "PAZIENTI" << byDefault;
    // A GENERATED ALWAYS identity rejects a given key unless the insert says OVERRIDING SYSTEM
    // VALUE.
    QTest::newRow("fb4 always") << &Fb4 << 4 << "VISITE"
                                << "insert into VISITE (ID, PAZIENTE) overriding system value "
                                   "values (KEY, 1)";
}

// Keys written by an import leave the identity behind; after the reset the
// application's insert, which leaves the key to the identity, gets the next
// key above them.
void TestGroupResetServer::restartedIdentityTakesTheNextKey()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, firebirdVersion);
    QFETCH(QString, table);
    QFETCH(QString, insertWithKey);

    const QString name = server->NewDatabase(DiscoverySchema(firebirdVersion));
    TDiscoveredLink link;
    {
        const TAttachment attachment(name, ClinicLogin());
        link = DiscoveredLink(attachment, table);
        // Inserted out of order, so the largest key, 300, is not the last one written, and the
        // reset has to find the maximum itself.
        for (const int key : {100, 300, 200})
            Execute(attachment,
                    QString(insertWithKey).replace(QStringLiteral("KEY"), QString::number(key)));
    }
    // Confirms that the discovered link of the table is an identity, since the rest of the test
    // relies on that.
    QVERIFY(link.Facts.Identity != TIdentityKind::None);

    TGroupOutcome outcome;
    QCOMPARE(Reset(name, link, outcome), QString());
    // The reset sets the generator to the largest key, 300, and not to the count of rows or to the
    // last key inserted.
    QCOMPARE(outcome.Generator.After, std::optional<qint64>(300));

    const TAttachment attachment(name, ClinicLogin());
    // The key left to the identity, as the application inserts.
    QCOMPARE(ErrorOf([&] {
                 Execute(attachment,
                         table == QLatin1String("PAZIENTI")
                             ? QStringLiteral("insert into PAZIENTI (NOME) values ('y')")
                             : QStringLiteral("insert into VISITE (PAZIENTE) values (2)"));
             }),
             QString());
    // The application's insert must get 301. Getting 101 or 1 would mean the restart did not take,
    // and getting 300 would collide with the primary key.
    QCOMPARE(SelectInteger(attachment, QStringLiteral("select max(ID) from %1").arg(table)),
             qint64{301});
}

void TestGroupResetServer::identityOfATableInUseIsLeftAlone_data()
{
    // Reuses the two data rows for fb3 and fb4, the server and the Firebird version.
    insertDuringTheRestartWaitsForIt_data();
}

// Another connection's open transaction has inserted into the table: the
// identity is not restarted under it, and the user learns why. On Firebird 3
// too the table is reserved, not only read with a wait for pending rows.
void TestGroupResetServer::identityOfATableInUseIsLeftAlone()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, firebirdVersion);

    const QString name = server->NewDatabase(DiscoverySchema(firebirdVersion));
    const TAttachment attachment(name, ClinicLogin());
    const TDiscoveredLink link = DiscoveredLink(attachment, QStringLiteral("PAZIENTI"));
    // A committed key of 50 gives the reset something to restart above.
    Execute(attachment, QStringLiteral("insert into PAZIENTI (ID) values (50)"));
    TOtherWriter application(name);
    // This insert stays uncommitted in the other connection, so PAZIENTI is in use while the reset
    // runs.
    application.Execute(QStringLiteral("insert into PAZIENTI (NOME) values ('y')"));
    const QString generatorValue =
        QStringLiteral("select gen_id(\"%1\", 0) from rdb$database").arg(link.Link.GeneratorName);
    // Kept so the end of the test can prove the generator did not move.
    const qint64 before = SelectInteger(attachment, generatorValue);

    TGroupOutcome outcome;
    const QString error = Reset(name, link, outcome);
    // The message must start with the Italian text about other connections and name the table, so
    // the user learns which table blocked the reset.
    QVERIFY2(error.startsWith(QStringLiteral("Altre connessioni ")) &&
                 error.contains(QStringLiteral("la tabella PAZIENTI")),
             qPrintable(error));
    // Having no After value is how the outcome shows that the generator was not moved.
    QVERIFY(!outcome.Generator.After);
    QCOMPARE(SelectInteger(attachment, generatorValue), before);
}

void TestGroupResetServer::insertDuringTheRestartWaitsForIt_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<int>("firebirdVersion");

    QTest::newRow("fb3") << &Fb3 << 3;
    QTest::newRow("fb4") << &Fb4 << 4;
}

// The application inserts while the identity is being restarted: its insert
// waits for the reserved table and draws its key only after the restart, so
// the key follows the largest instead of repeating one.
void TestGroupResetServer::insertDuringTheRestartWaitsForIt()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, firebirdVersion);

    const QString name = server->NewDatabase(DiscoverySchema(firebirdVersion));
    const TAttachment attachment(name, ClinicLogin());
    const TDiscoveredLink link = DiscoveredLink(attachment, QStringLiteral("PAZIENTI"));
    // 300 is the largest key, so the restart must lead the application to key 301.
    Execute(attachment, QStringLiteral("insert into PAZIENTI (ID) values (300)"));
    const QString generatorValue =
        QStringLiteral("select gen_id(\"%1\", 0) from rdb$database").arg(link.Link.GeneratorName);
    const qint64 before = SelectInteger(attachment, generatorValue);

    // Reserves PAZIENTI before the restart, so the application's insert below has to wait for it.
    std::unique_ptr<TTransaction> reserved =
        ReservingTransaction(attachment, {TGuardedTable{link.Link}});
    QString insertError;
    // The insert runs on its own thread and its own connection, because it blocks until the
    // reserving transaction ends.
    std::thread application([&] {
        insertError = ErrorOf([&] {
            TOtherWriter writer(name);
            writer.Execute(QStringLiteral("insert into PAZIENTI (NOME) values ('y')"));
            writer.Commit();
        });
    });
    // Long enough for the insert to reach the table and wait.
    QThread::msleep(1000);
    const QString restartError =
        ErrorOf([&] { RestartIdentity(attachment, *reserved, link.Link, before, 300, 1); });
    // Ends the transaction should the restart have failed before its commit.
    reserved.reset();
    // Joined only after the reservation ends. The writer waits on the reserved table, so a join
    // before that could wait for good.
    application.join();

    QCOMPARE(restartError, QString());
    QCOMPARE(insertError, QString());
    // 301 shows the insert drew its key after the restart. Drawing it before the restart would
    // have given a key below 300.
    QCOMPARE(SelectInteger(attachment, QStringLiteral("select max(ID) from PAZIENTI")),
             qint64{301});
}

void TestGroupResetServer::sharedGeneratorMovesOnceForAllItsTables_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<QString>("pendingInsertInto"); // by another connection; empty for none

    // Three rows for each server: no other writer, or a pending insert into either of the two
    // tables that share the generator.
    for (TTestServer *server : {&Fb3, &Fb4}) {
        const QByteArray label = server->Label.toUtf8();
        // An empty table name means that no other connection is opened.
        QTest::addRow("%s: no other connection", label.constData()) << server << QString();
        QTest::addRow("%s: pending insert into the first table", label.constData())
            << server << QStringLiteral("CITTA");
        QTest::addRow("%s: pending insert into the second table", label.constData())
            << server << QStringLiteral("PROVINCE");
    }
}

// reset --all moves a shared generator to the largest key of all its tables at
// once, or, where another connection has a pending change to any of them,
// not at all: the first table's own largest key is no safe value either.
void TestGroupResetServer::sharedGeneratorMovesOnceForAllItsTables()
{
    QFETCH(TTestServer *, server);
    QFETCH(QString, pendingInsertInto);

    const QString name = server->NewDatabase(SharedGeneratorSchema());
    // Left empty when no pending insert is asked for. Otherwise it keeps an uncommitted insert of
    // key 900 open while the reset runs.
    std::optional<TOtherWriter> other;
    if (!pendingInsertInto.isEmpty()) {
        other.emplace(name);
        other->Execute(QStringLiteral("insert into %1 (ID) values (900)").arg(pendingInsertInto));
    }

    TGeneratorReset reset;
    // Runs the reset of every discovered link with Lower, so both tables that share GEN_COMUNE are
    // handled as one group.
    const auto [found, report] = reset.ResetFoundLinks(name, TAheadGenerator::Lower);
    // The other connection is dropped right after the reset, before the results are checked and
    // the generator is read.
    other.reset();

    QCOMPARE(found.Links.size(), 2);
    QCOMPARE(report.Outcomes.size(), 2);
    const bool refused = !pendingInsertInto.isEmpty();
    // The largest key of each table in discovery order: 3 for CITTA and 50 for PROVINCE.
    const QList<qint64> maxima{3, 50};
    for (qsizetype position = 0; position < 2; ++position) {
        const TLinkState &outcome = report.Outcomes[position];
        // Firebird 4 refuses as it reserves the tables, before any read.
        if (refused) {
            // Both outcomes must carry the refusal and name the table in use, even when the
            // pending insert touches only the other table.
            QVERIFY2(outcome.Error.contains(QStringLiteral("tabella %1").arg(pendingInsertInto)),
                     qPrintable(outcome.Error));
            QVERIFY(!outcome.After);
        } else {
            QCOMPARE(outcome.Error, QString());
            // Both tables report the same starting value, 2, because they share one generator.
            QCOMPARE(outcome.Value, std::optional<qint64>(2));
            QCOMPARE(outcome.Maximum, maxima[position]);
            // Both tables end at 50, the largest key over the group, and not at their own maxima.
            QCOMPARE(outcome.After, std::optional<qint64>(50));
        }
    }
    const TAttachment attachment(name, ClinicLogin());
    // A refused run must leave GEN_COMUNE at its seeded 2. A run that went through must leave it
    // at 50.
    QCOMPARE(SelectInteger(attachment, QStringLiteral("select gen_id(GEN_COMUNE, 0) from "
                                                      "rdb$database")),
             refused ? qint64{2} : qint64{50});
}

QTEST_GUILESS_MAIN(TestGroupResetServer)
#include "tst_group_reset_server.moc"
