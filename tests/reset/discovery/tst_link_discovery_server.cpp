/*
 * Runs DiscoverLinks and the check of all found links against real databases built from the
 * discovery fixture, on the Firebird 3 and Firebird 4 test servers and on an embedded Firebird 3
 * file in Dir. Links, undetermined entries and column facts are turned into strings and compared
 * with what the fixture declares. Two tests put a counting proxy between client and the Fb3 server
 * and compare round trips on the fixture and on a copy with extra tables, so the count must not
 * grow with them. Another builds a one-table database per key type and checks LargestKey against
 * the inserts the server accepts.
 */
#include "Attachment.h"
#include "Catalogue.h"
#include "DiscoveryFixture.h"
#include "Error.h"
#include "GeneratorCheck.h"
#include "GeneratorTargets.h"
#include "KeyHeadroom.h"
#include "LinkDiscovery.h"
#include "LinkProxy.h"
#include "Statement.h"
#include "TestServer.h"
#include "Transaction.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

// Lets a server pointer be a data column; a null pointer stands for the embedded case in
// findsTheSchemasLinks.
Q_DECLARE_METATYPE(TTestServer *)

// Discovery on the fixture schema of a few dozen tables, over the Firebird 3
// and Firebird 4 test servers and in embedded Firebird 3.
class TestLinkDiscoveryServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsTheSchemasLinks_data();
    void findsTheSchemasLinks();
    void readsADialect1Database();
    void roundTripsDoNotGrowWithTheTables();
    void checkAllReadsTheKeysTogether();
    void keyLimitsAreTheServers_data();
    void keyLimitsAreTheServers();

private:
    // Each server's Label names the data rows of keyLimitsAreTheServers.
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
    // Holds the embedded and dialect 1 database files, which are opened by local path.
    QTemporaryDir Dir;
};

namespace
{

// The Trigger case breaks out to the return after the switch, so any value outside the three cases
// also reads as trigger.
QString SourceName(TLinkSource source)
{
    switch (source) {
    case TLinkSource::ClinicSchema:
        return QStringLiteral("clinic");
    case TLinkSource::IdentityColumn:
        return QStringLiteral("identity");
    case TLinkSource::Trigger:
        break;
    }
    return QStringLiteral("trigger");
}

// A clinic or identity link has an empty trigger name, so it prints with a trailing space inside
// the parentheses, as in "CLINICA.AUTOID <- COD_CLIN_GEN (clinic )".
QString Described(const TGeneratorLink &link)
{
    return QStringLiteral("%1.%2 <- %3 (%4 %5)")
        .arg(link.TableName, link.KeyColumn, link.GeneratorName, SourceName(link.Source),
             link.TriggerName);
}

QString Described(const TUndeterminedLink &entry)
{
    return QStringLiteral("%1 %2 %3: %4")
        .arg(entry.GeneratorName, entry.TableName, entry.TriggerName, entry.Reason);
}

// An absent increment prints as a dash and the identity and constraint values as integers, so a
// column's facts compare as one string like the entries of ColumnsWithFacts.
QString Described(const TLinkFacts &facts)
{
    return QStringLiteral("type %1/%2 precision %3 scale %4 identity %5 key %6 index %7 "
                          "increment %8")
        .arg(facts.FieldType)
        .arg(facts.FieldSubType)
        .arg(facts.Precision)
        .arg(facts.Scale)
        .arg(static_cast<int>(facts.Identity))
        .arg(static_cast<int>(facts.Constraint))
        .arg(facts.AscendingIndex)
        .arg(facts.Increment ? QString::number(*facts.Increment) : QStringLiteral("-"));
}

// The facts that tell the fixture's key columns apart.
const QList<std::pair<QString, QString>> ColumnsWithFacts = {
    {QStringLiteral("CONTATORI.ID"),
     QStringLiteral("type 8/0 precision 0 scale 0 identity 0 key 2 index 1 increment 1")},
    {QStringLiteral("RESI.ID"),
     QStringLiteral("type 8/0 precision 0 scale 0 identity 0 key 2 index 1 increment -1")},
    {QStringLiteral("DISCENDENTE.ID"),
     QStringLiteral("type 8/0 precision 0 scale 0 identity 0 key 2 index 0 increment 1")},
    {QStringLiteral("SENZA_INDICE.ID"),
     QStringLiteral("type 8/0 precision 0 scale 0 identity 0 key 0 index 0 increment 1")},
    {QStringLiteral("ARTICOLI.CODICE"),
     QStringLiteral("type 8/0 precision 0 scale 0 identity 0 key 1 index 1 increment 1")},
    {QStringLiteral("SCONTRINI.NUMERO_FISCALE"),
     QStringLiteral("type 8/0 precision 0 scale 0 identity 0 key 0 index 0 increment 1")},
    {QStringLiteral("PICCOLI.ID"),
     QStringLiteral("type 7/0 precision 0 scale 0 identity 0 key 2 index 1 increment 1")},
    {QStringLiteral("NUMERICI.ID"),
     QStringLiteral("type 16/1 precision 18 scale 0 identity 0 key 2 index 1 increment 1")},
    {QStringLiteral("PAZIENTI.ID"),
     QStringLiteral("type 8/0 precision 0 scale 0 identity 2 key 2 index 1 increment 1")},
    {QStringLiteral("VISITE.ID"),
     QStringLiteral("type 16/0 precision 0 scale 0 identity 1 key 2 index 1 increment 1")},
    {QStringLiteral("ANAGRAFICA.CODICE_CLIENTE"),
     QStringLiteral("type 8/0 precision 0 scale 0 identity 0 key 0 index 0 increment 1")},
};

// An identity column's generator is named by the server, so the expected link takes the name from
// the ID column's catalogue row; trim drops the name's padding, and value(0) gives an empty string
// when no row is found.
QString IdentityGenerator(const TAttachment &attachment, const TTransaction &transaction,
                          const QString &table)
{
    return SelectTexts(attachment, transaction,
                       QStringLiteral("select trim(rdb$generator_name) from rdb$relation_fields "
                                      "where rdb$relation_name = '%1' and rdb$field_name = 'ID'")
                           .arg(table))
        .value(0);
}

// The fixture schema with further tables of the commonest shape, each with
// its own generator and trigger.
TFixtureSchema WithFurtherTables(int count)
{
    // Each number adds a generator, a table and a before-insert trigger feeding its ID; set term
    // switches the terminator to ^ so the semicolons inside the trigger body do not end the
    // statement. With count 2 this makes ALTRA_1 and ALTRA_2, fed by GEN_ALTRA_1 and GEN_ALTRA_2.
    TFixtureSchema schema = DiscoverySchema(3);
    schema.FurtherScript += QStringLiteral("set term ^;\n");
    for (int number = 1; number <= count; ++number)
        schema.FurtherScript +=
            QStringLiteral("create generator GEN_ALTRA_%1^\n"
                           "create table ALTRA_%1 (ID integer not null primary key)^\n"
                           "create trigger ALTRA_%1_BI for ALTRA_%1 before insert as begin "
                           "if (NEW.ID is null) then NEW.ID = gen_id(GEN_ALTRA_%1, 1); end^\n")
                .arg(number);
    schema.FurtherScript += QStringLiteral("set term ;^\n");
    return schema;
}

// What discovery found on a new database of schema, and the round trips it
// took through a proxy in front of server.
struct TMeasuredDiscovery {
    // Proxy round trips spent by discovery alone.
    qint64 RoundTrips = 0;
    // Number of links discovery found.
    qsizetype Links = 0;
};

// A proxy that counts the round trips to name, a database on a test server.
std::unique_ptr<TLinkProxy> ProxyTo(const QString &name)
{
    // Takes the port between the first slash and the next colon: "host/3050:/tmp/a.fdb" gives
    // "3050:/tmp/a.fdb", then 3050.
    const int serverPort =
        name.section(QLatin1Char('/'), 1).section(QLatin1Char(':'), 0, 0).toInt();
    return std::make_unique<TLinkProxy>(QStringLiteral(SETGEN_LINK_PROXY), serverPort, 0, 120);
}

// The name that reaches name's database through proxy.
QString ThroughProxy(const TLinkProxy &proxy, const QString &name)
{
    // Keeps everything after the first colon as the path and points at the proxy's own port, so
    // with proxy port 4000, "host/3050:/tmp/a.fdb" becomes the loopback host at 4000 with path
    // /tmp/a.fdb.
    return QStringLiteral("127.0.0.1/%1:%2")
        .arg(proxy.Port())
        .arg(name.section(QLatin1Char(':'), 1));
}

TMeasuredDiscovery MeasureDiscovery(TTestServer &server, const TFixtureSchema &schema)
{
    const QString name = server.NewDatabase(schema);
    const std::unique_ptr<TLinkProxy> proxy = ProxyTo(name);
    TAttachment attachment(ThroughProxy(*proxy, name), ClinicLogin());
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    // The count starts after the attach and the transaction, so only discovery's own queries are
    // measured.
    const qint64 before = proxy->RoundTrips();
    const TDiscovery discovery = DiscoverLinks(attachment, transaction);
    return {proxy->RoundTrips() - before, discovery.Links.size()};
}

// What check --all read on a new database of schema, and the round trips it
// took through a proxy in front of server, from the attach to the detach.
struct TMeasuredCheck {
    // Round trips from attach to detach, since CheckFoundLinks opens its own attachment.
    qint64 RoundTrips = 0;
    // Number of link states the check returned.
    qint64 Links = 0;
};

TMeasuredCheck MeasureCheck(TTestServer &server, const TFixtureSchema &schema)
{
    const QString name = server.NewDatabase(schema);
    const std::unique_ptr<TLinkProxy> proxy = ProxyTo(name);
    TGeneratorCheck check;
    // Taken before CheckFoundLinks, which attaches through the proxy itself, so the count covers
    // the attach, transaction, reads and detach.
    const qint64 before = proxy->RoundTrips();
    const auto [found, states] = check.CheckFoundLinks(ThroughProxy(*proxy, name));
    const qint64 roundTrips = proxy->RoundTrips() - before;
    // A link that failed its check would make the count meaningless, so the first such link ends
    // the test with its table name and error joined into one message.
    const auto failed = std::find_if(states.begin(), states.end(), [](const TLinkState &state) {
        return !state.Error.isEmpty();
    });
    if (failed != states.end())
        throw std::runtime_error(qPrintable(failed->Link.TableName + failed->Error));
    return {roundTrips, states.size()};
}

} // namespace

void TestLinkDiscoveryServer::initTestCase()
{
    QVERIFY(Dir.isValid());
    // ServersNotRunning yields an empty text when both servers answer, otherwise the message to
    // fail with.
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
}

void TestLinkDiscoveryServer::keyLimitsAreTheServers_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<QString>("keyType");
    // The type holds more than a generator's range: its limit is the
    // generator's, and the server takes the next whole number too.
    QTest::addColumn<bool>("cappedByGenerator");

    // cappedByGenerator is true only where the type holds more than a generator; for every other
    // type the key after the largest must be refused.
    const QList<std::pair<const char *, bool>> types{
        {"smallint", false},     {"integer", false},       {"bigint", true},
        {"numeric(4,0)", false}, {"numeric(9,0)", false},  {"numeric(18,0)", true},
        {"numeric(9,2)", false}, {"decimal(18,4)", false}, {"numeric(4,3)", false},
    };
    // These types are added only for the Firebird 4 server.
    const QList<std::pair<const char *, bool>> firebird4Types{
        {"int128", true}, {"numeric(38,0)", true}, {"numeric(38,20)", false}};
    for (TTestServer *server : {&Fb3, &Fb4}) {
        for (const auto &[type, capped] : types)
            QTest::addRow("%s, %s", type, qPrintable(server->Label)) << server << type << capped;
        if (server == &Fb4)
            for (const auto &[type, capped] : firebird4Types)
                QTest::addRow("%s, fb4", type) << server << type << capped;
    }
}

// The largest key the program takes a column to hold is the one the server
// itself takes, and, short of a generator's own limit, the next one it
// refuses: the declared digits of a NUMERIC do not bound it.
void TestLinkDiscoveryServer::keyLimitsAreTheServers()
{
    QFETCH(TTestServer *, server);
    QFETCH(QString, keyType);
    QFETCH(bool, cappedByGenerator);

    // Starts from the default fixture with every table and its generators turned off, so the
    // script's sequence G, table T and trigger T_BI give discovery exactly one link.
    TFixtureSchema schema;
    for (TFixtureTable &table : schema.Tables)
        table.Present = false;
    schema.GeneratorsPresent = false;
    schema.FurtherScript = QStringLiteral("create sequence G;\n"
                                          "create table T (ID %1 not null primary key);\n"
                                          "set term ^;\n"
                                          "create trigger T_BI for T before insert as begin "
                                          "if (new.ID is null) then new.ID = gen_id(G, 1); "
                                          "end^\n"
                                          "set term ;^\n")
                               .arg(keyType);
    const QString name = server->NewDatabase(schema);
    TAttachment attachment(name, ClinicLogin());
    std::optional<qint64> largest;
    {
        const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
        const TDiscovery discovery = DiscoverLinks(attachment, transaction);
        QCOMPARE(discovery.Links.size(), 1);
        // LargestKey works from the discovered facts alone; an empty result fails the QVERIFY
        // below.
        largest = LargestKey(discovery.Links.first().Facts);
    }
    QVERIFY(largest);
    // Each insert runs in its own read-write transaction and commits on success; a TError from the
    // statement counts as the server refusing the value.
    const auto inserts = [&](const QString &value) {
        TTransaction insert(attachment, TTransactionKind::ReadWrite);
        try {
            ExecuteStatement(attachment, insert,
                             QStringLiteral("insert into T (ID) values (%1)").arg(value));
            insert.Commit();
            return true;
        } catch (const TError &) {
            return false;
        }
    };
    QVERIFY2(inserts(QString::number(*largest)), qPrintable(QString::number(*largest)));
    // For a capped type the next value is not tried, since the server takes it as well.
    if (!cappedByGenerator)
        QVERIFY2(!inserts(QString::number(*largest + 1)), qPrintable(QString::number(*largest)));
}

void TestLinkDiscoveryServer::findsTheSchemasLinks_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<int>("firebirdVersion");

    QTest::newRow("embedded") << static_cast<TTestServer *>(nullptr) << 3;
    QTest::newRow("fb3") << &Fb3 << 3;
    QTest::newRow("fb4") << &Fb4 << 4;
}

void TestLinkDiscoveryServer::findsTheSchemasLinks()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, firebirdVersion);

    // The embedded row creates the file in Dir and opens it by local path; the server rows get a
    // name from the server.
    QString name = Dir.filePath(QStringLiteral("discovery.fdb"));
    if (server)
        name = server->NewDatabase(DiscoverySchema(firebirdVersion));
    else
        CreateFixtureDatabase(name, DiscoverySchema(firebirdVersion));
    TAttachment attachment(name, ClinicLogin());
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    const TDiscovery discovery = DiscoverLinks(attachment, transaction);

    QStringList expectedLinks;
    // Identity links are expected with the generator the database actually assigned, read through
    // the same attachment and transaction.
    for (TGeneratorLink link : DiscoverySchemaLinks(firebirdVersion)) {
        if (link.Source == TLinkSource::IdentityColumn)
            link.GeneratorName = IdentityGenerator(attachment, transaction, link.TableName);
        expectedLinks << Described(link);
    }
    QStringList links;
    QHash<QString, QString> facts;
    for (const TDiscoveredLink &found : discovery.Links) {
        links << Described(found.Link);
        // Facts are keyed TABLE.COLUMN, the form of the ColumnsWithFacts entries.
        facts.insert(found.Link.TableName + QLatin1Char('.') + found.Link.KeyColumn,
                     Described(found.Facts));
    }
    QCOMPARE(links, expectedLinks);
    QStringList undetermined;
    for (const TUndeterminedLink &entry : discovery.Undetermined)
        undetermined << Described(entry);
    QStringList expectedUndetermined;
    for (const TUndeterminedLink &entry : DiscoverySchemaUndetermined())
        expectedUndetermined << Described(entry);
    QCOMPARE(undetermined, expectedUndetermined);
    // The links are as expected: a column missing here is one this server
    // cannot make.
    for (const auto &[column, expected] : ColumnsWithFacts)
        if (facts.contains(column))
            QCOMPARE(column + QLatin1Char(' ') + facts.value(column),
                     column + QLatin1Char(' ') + expected);
}

// A dialect 1 database, where the catalogue query is prepared in dialect 1
// and double quotes delimit strings.
void TestLinkDiscoveryServer::readsADialect1Database()
{
    // NOTE_BI assigns a double-quoted text that looks like a feed of autoid from cod_clin_gen; in
    // dialect 1 it is a string, so the only trigger link expected is NOTE.ID_NOTE from the real
    // gen_id call, and nothing may be left undetermined.
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Dialect = 1;
    schema.FurtherScript =
        QStringLiteral("set term ^;\n"
                       "create trigger NOTE_BI for note before insert as begin\n"
                       "  new.payload = \"new.autoid = gen_id(cod_clin_gen, 1);\";\n"
                       "  if (new.id_note is null) then new.id_note = gen_id(cod_id_note, 1);\n"
                       "end^\n"
                       "set term ;^\n");
    const QString name = Dir.filePath(QStringLiteral("dialect1.fdb"));
    CreateFixtureDatabase(name, schema);
    TAttachment attachment(name, ClinicLogin());
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    const TDiscovery discovery = DiscoverLinks(attachment, transaction);

    QStringList links;
    for (const TDiscoveredLink &found : discovery.Links)
        links << Described(found.Link);
    QCOMPARE(links, QStringList({"ANAGRAFICA.CODICE_CLIENTE <- COD_AN_GEN (clinic )",
                                 "CLINICA.AUTOID <- COD_CLIN_GEN (clinic )",
                                 "CONTAB.AUTOID <- COD_CONTAB_GEN (clinic )",
                                 "DOCUMENTI.IDDOC <- DOC_ID_GEN (clinic )",
                                 "IMMAGINI.AUTOID <- IMG_ID_GEN (clinic )",
                                 "NOTE.ID_NOTE <- COD_ID_NOTE (trigger NOTE_BI)",
                                 "SCLINICA.SIMB_ID <- SIMB_ID_GEN (clinic )"}));
    QVERIFY(discovery.Undetermined.isEmpty());
}

// A catalogue with 40 more linked tables costs discovery no more round trips.
void TestLinkDiscoveryServer::roundTripsDoNotGrowWithTheTables()
{
    constexpr int furtherTables = 40;
    const TMeasuredDiscovery fixture = MeasureDiscovery(Fb3, DiscoverySchema(3));
    const TMeasuredDiscovery larger = MeasureDiscovery(Fb3, WithFurtherTables(furtherTables));
    qInfo("discovery round trips: %lld on the fixture, %lld with %d more tables",
          static_cast<long long>(fixture.RoundTrips), static_cast<long long>(larger.RoundTrips),
          furtherTables);
    // The fixture's link count matches its declared links, and each further table adds exactly
    // one.
    QCOMPARE(fixture.Links, DiscoverySchemaLinks(3).size());
    QCOMPARE(larger.Links, fixture.Links + furtherTables);
    QCOMPARE(larger.RoundTrips, fixture.RoundTrips);
    // Also bounds the fixture's cost at two round trips per catalogue query.
    QVERIFY(fixture.RoundTrips <= qint64{2} * CatalogueQueries);
}

// check --all over a server: the attach, the transaction, the catalogue, the
// generators of all links, the keys of all links and their next keys cost a
// fixed few round trips, whatever the number of links.
void TestLinkDiscoveryServer::checkAllReadsTheKeysTogether()
{
    constexpr int furtherTables = 25;
    const TMeasuredCheck fixture = MeasureCheck(Fb3, DiscoverySchema(3));
    const TMeasuredCheck larger = MeasureCheck(Fb3, WithFurtherTables(furtherTables));
    qInfo("check --all round trips: %lld for %lld links, %lld for %lld links",
          static_cast<long long>(fixture.RoundTrips), static_cast<long long>(fixture.Links),
          static_cast<long long>(larger.RoundTrips), static_cast<long long>(larger.Links));
    QCOMPARE(larger.Links, fixture.Links + furtherTables);
    // Their INTEGER keys join the others in the same statement.
    QCOMPARE(larger.RoundTrips, fixture.RoundTrips);
    // Attach 6 (its dialect asked for included), transaction 1, catalogue 2,
    // generators 1, keys 1, next keys 1, end of the transaction 1, detach 1.
    QCOMPARE(larger.RoundTrips, qint64{14});
    QVERIFY(larger.RoundTrips <= 10 + larger.Links);
}

// Runs with a core application object but no GUI.
QTEST_GUILESS_MAIN(TestLinkDiscoveryServer)
#include "tst_link_discovery_server.moc"
