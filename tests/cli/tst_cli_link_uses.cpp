/*
 * Runs the program against two live servers on schemas where a generator has uses beyond one
 * trigger feeding one column. Each schema is built twice, once for a plain reset and once for a
 * reset with `--lower`. The program's JSON output is reduced to short strings by `Links`,
 * `UndeterminedGenerators` and `Statuses`, and generator values are read back through `Isql` by
 * `Generators`. The main table of cases is crossed with both servers. Two further tests check that
 * three hundred links are handled in one run, and that read-only and permission failures produce
 * readable messages. `initTestCase` stops the whole run if either server is down.
 */
#include "CliTestSupport.h"
#include "TestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Lets data rows carry a pointer to the server a case runs on.
Q_DECLARE_METATYPE(TTestServer *)

// Schemas around the plain one-trigger-one-column link, as real databases
// have them: a generator is moved only when every one of its uses is known,
// so that no reset reports success and leaves the application's next insert
// failing. Each case runs links, check --all, reset --all and reset --all
// --lower on a Firebird 3 and a Firebird 4 server, then the application's
// own statements.
class TestCliLinkUses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void movesOnlyGeneratorsWhoseUsesAreKnown_data();
    void movesOnlyGeneratorsWhoseUsesAreKnown();
    void servesAnyNumberOfLinks_data();
    void servesAnyNumberOfLinks();
    void messagesSayWhatToDo_data();
    void messagesSayWhatToDo();

private:
    // Both servers are members, so the pointers stored in data rows stay valid for as long as the
    // test object lives.
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
};

namespace
{

// Starts from the default fixture, turns off every fixture table and its generators, and adds the
// row's script. The database then holds only what the case itself creates.
TFixtureSchema CaseSchema(const QString &script)
{
    TFixtureSchema schema;
    for (TFixtureTable &table : schema.Tables)
        table.Present = false;
    schema.GeneratorsPresent = false;
    schema.FurtherScript = script;
    return schema;
}

// A table whose key a before-insert trigger takes from a generator.
QString TriggerTable(const QString &table, const QString &keyType, const QString &generator,
                     const QString &step = QStringLiteral("1"))
{
    // The trigger takes a key from the generator only when `ID` is null, so an insert with an
    // explicit `ID` leaves the generator untouched. The cases use this to plant keys ahead of, or
    // beyond, the generator. `step` is pasted as text, for example "-1" for a downward trigger.
    return QStringLiteral("create table %1 (ID %2 not null primary key, N integer);\n"
                          "set term ^;\n"
                          "create trigger %1_BI for %1 before insert as begin "
                          "if (new.ID is null) then new.ID = gen_id(%3, %4); end^\n"
                          "set term ;^\n")
        .arg(table, keyType, generator, step);
}

// T's trigger takes T's key from G, then twice runs SQL built at run time
// that takes U's keys from G too: T holds 1, 4, 7 and U the others, up to 9.
QString ExecuteStatementSchema()
{
    // Each insert into T takes three values from G: one for T, then two for U. After the three
    // inserts G stands at 9, the value the cases expect after every reset.
    return QStringLiteral(
        "create sequence G;\n"
        "create table T (ID integer not null primary key, N integer);\n"
        "create table U (ID integer not null primary key, T_ID integer);\n"
        "set term ^;\n"
        "create trigger T_BI for T before insert as declare I integer = 0; begin "
        "if (new.ID is null) then new.ID = gen_id(G, 1); "
        "while (I < 2) do begin "
        "execute statement ('insert into U (ID, T_ID) values (gen_id(G, 1), ?)') (new.ID); "
        "I = I + 1; end end^\n"
        "set term ;^\n"
        // The statement built at run time sees only committed tables.
        "commit;\n"
        "insert into T (N) values (1); insert into T (N) values (1); "
        "insert into T (N) values (1);\n");
}

// A row for each server, for the cases that build their schema themselves.
void AddServerRows(TTestServer &fb3, TTestServer &fb4)
{
    // Adds the `server` column and one row per server, for tests that need no other data.
    QTest::addColumn<TTestServer *>("server");
    QTest::newRow("fb3") << &fb3;
    QTest::newRow("fb4") << &fb4;
}

QJsonObject DatabaseOf(const TCliRun &run)
{
    // Takes the first entry of `databases`. If the output is not JSON or lacks that key, the
    // lookups give undefined values and an empty object, so the comparisons fail instead of
    // crashing.
    return QJsonDocument::fromJson(run.Out.toUtf8())[QLatin1String("databases")][0].toObject();
}

QString LinkName(const QJsonValue &target)
{
    // For example, table ORDERS, column ID and generator G_SITE1 give "ORDERS.ID<-G_SITE1".
    return QStringLiteral("%1.%2<-%3")
        .arg(target[QLatin1String("table")].toString(), target[QLatin1String("column")].toString(),
             target[QLatin1String("generator")].toString());
}

// "T.C<-G", and " held" where a reset leaves the generator alone.
QStringList Links(const TCliRun &links)
{
    // `isNull` is true only for an explicit JSON null, so a target whose `held` field is absent,
    // or anything but null, gets " held".
    QStringList found;
    for (const QJsonValue target : DatabaseOf(links)[QLatin1String("targets")].toArray())
        found << LinkName(target) +
                     (target[QLatin1String("held")].isNull() ? QString() : QStringLiteral(" held"));
    return found;
}

QStringList UndeterminedGenerators(const TCliRun &links)
{
    // A generator may appear in several undetermined entries. It is listed once, in the order
    // first seen.
    QStringList generators;
    for (const QJsonValue entry : DatabaseOf(links)[QLatin1String("undetermined")].toArray())
        if (!generators.contains(entry[QLatin1String("generator")].toString()))
            generators << entry[QLatin1String("generator")].toString();
    return generators;
}

// "T.C<-G status", "error" where the link could not be read.
QStringList Statuses(const TCliRun &check)
{
    // An explicit null `status` reads as "error"; any other value is taken as text.
    QStringList statuses;
    for (const QJsonValue target : DatabaseOf(check)[QLatin1String("targets")].toArray())
        statuses << LinkName(target) + QLatin1Char(' ') +
                        (target[QLatin1String("status")].isNull()
                             ? QStringLiteral("error")
                             : target[QLatin1String("status")].toString());
    return statuses;
}

// "G=value" for each generator named in expected, as the database holds it.
QStringList Generators(const QString &database, const QStringList &expected)
{
    // Only the name before '=' is used. The value after it is replaced by what the database holds,
    // so comparing the result with `expected` checks names, order and values together. For
    // example, "G_SITE1=3" becomes a query of `gen_id(G_SITE1, 0)`, and its first result line
    // becomes the new value.
    QStringList values;
    for (const QString &entry : expected) {
        const QString generator = entry.section(QLatin1Char('='), 0, 0);
        values << generator + QLatin1Char('=') +
                      Isql(database, QStringLiteral("select gen_id(%1, 0) from rdb$database;\n")
                                         .arg(generator))
                          .value(0);
    }
    return values;
}

} // namespace

void TestCliLinkUses::initTestCase()
{
    // An empty string means both servers answered. Any other text becomes the failure message, and
    // a failure here skips every test.
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
}

// Columns in the order the `TCase` fields are streamed below: expected exit codes for check, reset
// and reset `--lower`; generator values after each reset; application SQL; and text fragments for
// each reset.
void TestCliLinkUses::movesOnlyGeneratorsWhoseUsesAreKnown_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("undetermined");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("checkExit");
    QTest::addColumn<int>("resetExit");
    QTest::addColumn<QStringList>("afterReset");
    QTest::addColumn<int>("lowerExit");
    QTest::addColumn<QStringList>("afterLower");
    // Must run without an error after each reset; none where the reset
    // rightly refuses and the inserts still fail.
    QTest::addColumn<QString>("application");
    QTest::addColumn<QStringList>("resetText"); // parts of reset --all's text
    QTest::addColumn<QStringList>("lowerText"); // parts of reset --all --lower's text

    // `LowerText` has a default, so rows that expect nothing from `--lower`'s text may leave it
    // out.
    struct TCase {
        const char *Name;
        QString Schema;
        QStringList Links, Undetermined, Statuses;
        int CheckExit, ResetExit;
        QStringList AfterReset;
        int LowerExit;
        QStringList AfterLower;
        QString Application;
        QStringList ResetText;
        QStringList LowerText = {};
    };
    const QString noStep;
    // How to read a row, using "two generators feed one column": three site-1 inserts leave
    // G_SITE1 at 3. G_SITE2 is set to 1000000, then two site-2 inserts take it to 1000002. Both
    // links are held, so neither reset moves them. In "generators beyond their key column's type",
    // plain reset refuses and leaves GI at 5000000000. `--lower` brings GI to 2000000000 and GS to
    // 30000, the highest existing keys. An empty `Application` marks rows where a reset refuses
    // and the inserts would still fail.
    const QList<TCase> cases{
        {"two generators feed one column",
         QStringLiteral("create sequence G_SITE1; create sequence G_SITE2;\n"
                        "create table ORDERS (ID integer not null primary key, SITE integer);\n"
                        "set term ^;\n"
                        "create trigger ORDERS_BI for ORDERS before insert as begin "
                        "if (new.ID is null) then if (new.SITE = 1) then new.ID = "
                        "gen_id(G_SITE1, 1); else new.ID = gen_id(G_SITE2, 1); end^\n"
                        "set term ;^\n"
                        "insert into ORDERS (SITE) values (1); insert into ORDERS (SITE) values "
                        "(1); insert into ORDERS (SITE) values (1);\n"
                        "set generator G_SITE2 to 1000000;\n"
                        "insert into ORDERS (SITE) values (2); insert into ORDERS (SITE) values "
                        "(2);\n"),
         {"ORDERS.ID<-G_SITE1 held", "ORDERS.ID<-G_SITE2 held"},
         {},
         {"ORDERS.ID<-G_SITE1 undetermined", "ORDERS.ID<-G_SITE2 undetermined"},
         0,
         0,
         {"G_SITE1=3", "G_SITE2=1000002"},
         0,
         {"G_SITE1=3", "G_SITE2=1000002"},
         QStringLiteral("insert into ORDERS (SITE) values (1);\n"
                        "insert into ORDERS (SITE) values (2);\n"),
         {}},
        {"a procedure shares the trigger's generator",
         QStringLiteral("create sequence G;\n") +
             TriggerTable(QStringLiteral("A"), "integer", "G") +
             QStringLiteral("create table B (ID integer not null primary key);\n"
                            "set term ^;\n"
                            "create procedure ADD_B as begin insert into B (ID) values "
                            "(gen_id(G, 1)); end^\n"
                            "set term ;^\n"
                            "insert into A default values; insert into A default values;\n"
                            "execute procedure ADD_B; execute procedure ADD_B;\n"),
         {"A.ID<-G held"},
         {"G"},
         {"A.ID<-G ahead"},
         0,
         0,
         {"G=4"},
         0,
         {"G=4"},
         QStringLiteral("insert into A default values;\nexecute procedure ADD_B;\n"),
         {}},
        {"an after-update trigger shares it, restored behind",
         QStringLiteral("create sequence G;\n") +
             TriggerTable(QStringLiteral("ITEM"), "integer", "G") +
             QStringLiteral("create table ITEM_LOG (ID integer not null primary key, ITEM "
                            "integer);\n"
                            "set term ^;\n"
                            "create trigger ITEM_AU for ITEM after update as begin insert into "
                            "ITEM_LOG (ID, ITEM) values (gen_id(G, 1), new.ID); end^\n"
                            "set term ;^\n"
                            "insert into ITEM (N) values (1); insert into ITEM (N) values (1); "
                            "insert into ITEM (N) values (1);\n"
                            "update ITEM set N = 2;\n"
                            "set generator G to 0;\n"),
         {"ITEM.ID<-G held"},
         {"G"},
         {"ITEM.ID<-G behind"},
         1,
         2,
         {"G=0"},
         2,
         {"G=0"},
         {},
         {"Errore: ITEM.ID: ", "ITEM_AU", "resta indietro"}},
        {"the trigger steps downwards",
         QStringLiteral("create sequence G;\n") +
             TriggerTable(QStringLiteral("D"), "integer", "G", QStringLiteral("-1")) +
             QStringLiteral("insert into D default values; insert into D default values; "
                            "insert into D default values;\n"),
         {"D.ID<-G held"},
         {},
         {"D.ID<-G undetermined"},
         0,
         0,
         {"G=-3"},
         0,
         {"G=-3"},
         QStringLiteral("insert into D default values;\n"),
         {"GEN_ID(G, -1)"}},
        {"declared increment -1, the trigger steps by 1",
         QStringLiteral("create sequence G increment by -1;\n") +
             TriggerTable(QStringLiteral("N1"), "integer", "G") +
             QStringLiteral("insert into N1 (ID) values (1); insert into N1 (ID) values (2);\n"
                            "set generator G to 0;\n"),
         {"N1.ID<-G held"},
         {},
         {"N1.ID<-G fault"},
         1,
         2,
         {"G=0"},
         2,
         {"G=0"},
         {},
         {R"(ma il trigger N1_BI lo usa con GEN_ID("G", 1))", "resta indietro"}},
        {"generators beyond their key column's type",
         QStringLiteral("create sequence GI; create sequence GS;\n") +
             TriggerTable(QStringLiteral("GRANDI"), "integer", "GI") +
             TriggerTable(QStringLiteral("PICCOLI"), "smallint", "GS") +
             QStringLiteral("insert into GRANDI (ID) values (2000000000);\n"
                            "insert into PICCOLI (ID) values (30000);\n"
                            "set generator GI to 5000000000; set generator GS to 40000;\n"),
         {"GRANDI.ID<-GI", "PICCOLI.ID<-GS"},
         {},
         {"GRANDI.ID<-GI fault", "PICCOLI.ID<-GS fault"},
         1,
         2,
         {"GI=5000000000", "GS=40000"},
         0,
         {"GI=2000000000", "GS=30000"},
         {},
         {"Errore: GRANDI.ID: ", "Errore: PICCOLI.ID: ", "fallisce già"}},
        {"a global temporary table's trigger shares it",
         QStringLiteral("create sequence GT;\n"
                        "create global temporary table TMP1 (ID integer not null primary key) "
                        "on commit preserve rows;\n"
                        "set term ^;\n"
                        "create trigger TMP1_BI for TMP1 before insert as begin "
                        "if (new.ID is null) then new.ID = gen_id(GT, 1); end^\n"
                        "set term ;^\n") +
             TriggerTable(QStringLiteral("REAL1"), "integer", "GT") +
             QStringLiteral("insert into REAL1 (ID) values (5);\n"),
         {"REAL1.ID<-GT"},
         {},
         {"REAL1.ID<-GT behind"},
         1,
         0,
         {"GT=5"},
         0,
         {"GT=5"},
         QStringLiteral("insert into TMP1 default values;\ninsert into REAL1 default values;\n"),
         {}},
        {"links that cannot be reset keep none of the others behind",
         QStringLiteral("create sequence GA; create sequence GB; create sequence GC;\n") +
             TriggerTable(QStringLiteral("A_TESTO"), "varchar(10)", "GA") +
             TriggerTable(QStringLiteral("B_FRAZIONE"), "numeric(10,2)", "GB") +
             TriggerTable(QStringLiteral("C_INTERO"), "integer", "GC") +
             QStringLiteral("insert into A_TESTO (ID) values ('abc');\n"
                            "insert into B_FRAZIONE (ID) values (3.5);\n"
                            "insert into C_INTERO (ID) values (10);\n"),
         {"A_TESTO.ID<-GA", "B_FRAZIONE.ID<-GB", "C_INTERO.ID<-GC"},
         {},
         {"A_TESTO.ID<-GA error", "B_FRAZIONE.ID<-GB error", "C_INTERO.ID<-GC behind"},
         2,
         2,
         {"GA=0", "GB=0", "GC=10"},
         2,
         {"GA=0", "GB=0", "GC=10"},
         QStringLiteral("insert into C_INTERO default values;\n"),
         {"Errore: A_TESTO.ID: ", "Errore: B_FRAZIONE.ID: "}},
        // The trigger's own SQL, built at run time, takes keys of U from G:
        // no table tells where G must stand, so it is never moved, and
        // nothing is lowered while anything runs EXECUTE STATEMENT.
        {"EXECUTE STATEMENT in the linked trigger, the generator right",
         ExecuteStatementSchema(),
         {"T.ID<-G held"},
         {"G"},
         {"T.ID<-G ahead"},
         0,
         0,
         {"G=9"},
         0,
         {"G=9"},
         QStringLiteral("insert into T (N) values (1);\n"),
         {"EXECUTE STATEMENT", "Operazione effettuata con successo"},
         {"nessun generatore è stato abbassato, perché trigger T_BI esegue EXECUTE STATEMENT"}},
        {"EXECUTE STATEMENT in the linked trigger, the generator behind",
         ExecuteStatementSchema() + QStringLiteral("set generator G to 0;\n"),
         {"T.ID<-G held"},
         {"G"},
         {"T.ID<-G behind"},
         1,
         2,
         {"G=0"},
         2,
         {"G=0"},
         {},
         {"Errore: T.ID: ", "resta indietro"}},
        {"a procedure runs EXECUTE STATEMENT: raised, never lowered",
         QStringLiteral("create sequence GA; create sequence GB;\n") +
             TriggerTable(QStringLiteral("A"), "integer", "GA") +
             TriggerTable(QStringLiteral("B"), "integer", "GB") +
             QStringLiteral("set term ^;\n"
                            "create procedure DINAMICA as begin execute statement "
                            "'delete from A where 1 = 0'; end^\n"
                            "set term ;^\n"
                            "insert into A (ID) values (5); insert into B (ID) values (3);\n"
                            "set generator GB to 9;\n"),
         {"A.ID<-GA", "B.ID<-GB"},
         {},
         {"A.ID<-GA behind", "B.ID<-GB ahead"},
         1,
         0,
         {"GA=5", "GB=9"},
         0,
         {"GA=5", "GB=9"},
         QStringLiteral("insert into A default values;\ninsert into B default values;\n"),
         {},
         {"nessun generatore è stato abbassato, perché procedura DINAMICA esegue EXECUTE "
          "STATEMENT"}},
        // A row at the type's limit marks no key the generator must follow:
        // set there, it would fail every insert.
        {"a sentinel row at INTEGER's limit",
         QStringLiteral("create sequence G;\n") +
             TriggerTable(QStringLiteral("T"), "integer", "G") +
             QStringLiteral("insert into T default values; insert into T default values; "
                            "insert into T default values;\n"
                            "insert into T (ID) values (2147483647);\n"),
         {"T.ID<-G"},
         {},
         {"T.ID<-G undetermined"},
         0,
         0,
         {"G=3"},
         0,
         {"G=3"},
         QStringLiteral("insert into T default values;\n"),
         {"è al limite del suo tipo (2147483647)", "Operazione effettuata con successo"}},
        {"BIGINT: a sentinel row, and a generator past the limit",
         QStringLiteral("create sequence G1; create sequence G2;\n") +
             TriggerTable(QStringLiteral("B1"), "bigint", "G1") +
             TriggerTable(QStringLiteral("B2"), "bigint", "G2") +
             QStringLiteral("insert into B1 default values; insert into B1 default values; "
                            "insert into B1 default values;\n"
                            "insert into B1 (ID) values (9223372036854775807);\n"
                            "insert into B2 default values; insert into B2 default values;\n"
                            "set generator G2 to 9223372036854775807;\n"),
         {"B1.ID<-G1", "B2.ID<-G2"},
         {},
         {"B1.ID<-G1 undetermined", "B2.ID<-G2 fault"},
         1,
         2,
         {"G1=3", "G2=9223372036854775807"},
         0,
         {"G1=3", "G2=2"},
         QStringLiteral("insert into B1 default values;\ninsert into B2 default values;\n"),
         {"Errore: B2.ID: ", "fallisce già", "con setgenerator-cli reset --all --lower."}},
        // The server keeps the storage's limit, not the declared digits.
        {"NUMERIC(4,0) at 9999 and NUMERIC(9,0) at 10^9",
         QStringLiteral("create sequence G4; create sequence G9;\n") +
             TriggerTable(QStringLiteral("N4"), "numeric(4,0)", "G4") +
             TriggerTable(QStringLiteral("N9"), "numeric(9,0)", "G9") +
             QStringLiteral("insert into N4 (ID) values (9999);\n"
                            "insert into N9 (ID) values (1000000000);\n"
                            "set generator G4 to 9999; set generator G9 to 1000000000;\n"),
         {"N4.ID<-G4", "N9.ID<-G9"},
         {},
         {"N4.ID<-G4 aligned", "N9.ID<-G9 aligned"},
         0,
         0,
         {"G4=9999", "G9=1000000000"},
         0,
         {"G4=9999", "G9=1000000000"},
         QStringLiteral("insert into N4 default values;\ninsert into N9 default values;\n"),
         {"Operazione effettuata con successo"}},
        // Held, the generators keep their values; the next key tells which
        // of them the inserts fail on.
        {"two triggers write one column, one generator behind",
         QStringLiteral("create sequence GA; create sequence GB;\n"
                        "create table O (ID integer not null primary key, SITE integer);\n"
                        "set term ^;\n"
                        "create trigger O_BI_A for O before insert as begin "
                        "if (new.ID is null and new.SITE = 1) then new.ID = gen_id(GA, 1); end^\n"
                        "create trigger O_BI_B for O before insert as begin "
                        "if (new.ID is null and new.SITE = 2) then new.ID = gen_id(GB, 1); end^\n"
                        "set term ;^\n"
                        "insert into O (SITE) values (1); insert into O (SITE) values (1); "
                        "insert into O (SITE) values (1);\n"
                        "set generator GB to 1000;\n"
                        "insert into O (SITE) values (2); insert into O (SITE) values (2);\n"
                        "set generator GA to 1;\n"),
         {"O.ID<-GA held", "O.ID<-GB held"},
         {},
         {"O.ID<-GA behind", "O.ID<-GB undetermined"},
         1,
         2,
         {"GA=1", "GB=1002"},
         2,
         {"GA=1", "GB=1002"},
         {},
         {"Errore: O.ID: ", "La chiave 2, che il generatore GA darà al prossimo inserimento, è già "
                            "nella colonna O.ID"}},
        {"a view and a computed column use the generator",
         QStringLiteral("create sequence G;\n") +
             TriggerTable(QStringLiteral("T"), "integer", "G") +
             QStringLiteral("create table C (ID integer not null primary key, "
                            "PROSSIMO computed by (gen_id(G, 0)));\n"
                            "create view V (ULTIMO) as select gen_id(G, 1) from rdb$database;\n"
                            "insert into T default values; insert into T default values;\n"),
         {"T.ID<-G held"},
         {"G"},
         {"T.ID<-G aligned"},
         0,
         0,
         {"G=2"},
         0,
         {"G=2"},
         QStringLiteral("insert into T default values;\n"),
         {"generatore usato anche dalla vista V (colonna ULTIMO)",
          "generatore usato anche dalla colonna calcolata C.PROSSIMO"}},
        // The generator's value written into a key is a use: that column's
        // next key is the value itself.
        {"GEN_ID(g, 0) written into a key column",
         QStringLiteral("create sequence G;\n") +
             TriggerTable(QStringLiteral("A"), "integer", "G") +
             QStringLiteral("create table B (ID integer not null primary key, N integer);\n"
                            "set term ^;\n"
                            "create trigger B_BI for B before insert as begin "
                            "new.ID = gen_id(G, 0); end^\n"
                            "set term ;^\n"
                            "insert into A default values; insert into A default values;\n"
                            "insert into B (N) values (1);\n"),
         {"A.ID<-G held", "B.ID<-G held"},
         {},
         {"A.ID<-G aligned", "B.ID<-G behind"},
         1,
         2,
         {"G=2"},
         2,
         {"G=2"},
         {},
         {"Errore: B.ID: ", "GEN_ID(G, 0)"}},
        {"a later trigger writes the key again",
         QStringLiteral("create sequence G;\n") +
             TriggerTable(QStringLiteral("T"), "integer", "G") +
             QStringLiteral("set term ^;\n"
                            "create trigger T_BI2 for T active before insert position 10 as "
                            "begin new.ID = new.ID + 1000; end^\n"
                            "set term ;^\n"
                            "insert into T default values; insert into T default values;\n"),
         {"T.ID<-G held"},
         {},
         {"T.ID<-G undetermined"},
         0,
         0,
         {"G=2"},
         0,
         {"G=2"},
         QStringLiteral("insert into T default values;\n"),
         {"Il trigger T_BI2 scrive di nuovo la colonna T.ID"}},
    };
    // The server loop is outside, so all rows for one server come before the other's, and each row
    // name ends with the server's label.
    for (TTestServer *server : {&Fb3, &Fb4})
        for (const TCase &row : cases)
            QTest::addRow("%s, %s", row.Name, qPrintable(server->Label))
                << server << row.Schema << row.Links << row.Undetermined << row.Statuses
                << row.CheckExit << row.ResetExit << row.AfterReset << row.LowerExit
                << row.AfterLower << row.Application << row.ResetText << row.LowerText;
}

void TestCliLinkUses::movesOnlyGeneratorsWhoseUsesAreKnown()
{
    QFETCH(TTestServer *, server);
    QFETCH(QString, schema);
    QFETCH(QStringList, links);
    QFETCH(QStringList, undetermined);
    QFETCH(QStringList, statuses);
    QFETCH(int, checkExit);
    QFETCH(int, resetExit);
    QFETCH(QStringList, afterReset);
    QFETCH(int, lowerExit);
    QFETCH(QStringList, afterLower);
    QFETCH(QString, application);
    QFETCH(QStringList, resetText);
    QFETCH(QStringList, lowerText);
    // Two databases from one script: reset changes generators, so the `--lower` run needs its own
    // untouched copy to give a result that does not depend on the first reset.
    const QString database = server->NewDatabase(CaseSchema(schema));
    const QString lowered = server->NewDatabase(CaseSchema(schema));

    // `links` only reads the catalog. Its held marks and undetermined generators are checked
    // before anything is moved.
    const TCliRun found = RunCli({QStringLiteral("links"), QStringLiteral("--json"), database});
    QCOMPARE(Links(found), links);
    QCOMPARE(UndeterminedGenerators(found), undetermined);

    const TCliRun check = RunCli(
        {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--json"), database});
    QCOMPARE(check.ExitCode, checkExit);
    QCOMPARE(Statuses(check), statuses);
    // Each link's reason in the text too, not only the first one's.
    const TCliRun checkText = RunCli({QStringLiteral("check"), QStringLiteral("--all"), database});
    for (const QJsonValue target : DatabaseOf(check)[QLatin1String("targets")].toArray())
        if (!target[QLatin1String("error")].isNull())
            QVERIFY2(checkText.Out.contains(
                         QStringLiteral("Errore: %1.%2: %3")
                             .arg(target[QLatin1String("table")].toString(),
                                  target[QLatin1String("column")].toString(),
                                  target[QLatin1String("error")].toString().section('\n', 0, 0))),
                     qPrintable(checkText.Out));

    const TCliRun reset = RunCli({QStringLiteral("reset"), QStringLiteral("--all"), database});
    // On a wrong exit code, both output streams are printed to show why.
    QVERIFY2(reset.ExitCode == resetExit, qPrintable(reset.Out + reset.Error));
    // The success phrase must appear exactly when reset exits 0, never alongside a refusal.
    QCOMPARE(reset.Out.contains(QStringLiteral("Operazione effettuata con successo")),
             resetExit == 0);
    for (const QString &part : resetText)
        QVERIFY2(reset.Out.contains(part), qPrintable(part + QLatin1Char('\n') + reset.Out));
    // Values are read after the reset, so a generator a reset must leave alone shows its value
    // from the script.
    QCOMPARE(Generators(database, afterReset), afterReset);

    const TCliRun lower = RunCli(
        {QStringLiteral("reset"), QStringLiteral("--all"), QStringLiteral("--lower"), lowered});
    // `--lower` runs on the second database, the one never touched by the first reset.
    QVERIFY2(lower.ExitCode == lowerExit, qPrintable(lower.Out + lower.Error));
    for (const QString &part : lowerText)
        QVERIFY2(lower.Out.contains(part), qPrintable(part + QLatin1Char('\n') + lower.Out));
    QCOMPARE(Generators(lowered, afterLower), afterLower);

    // The application's statements run only where the reset reported success. A commit is
    // appended, and any output from `Isql` fails the comparison with the empty list.
    if (resetExit == 0)
        QCOMPARE(Isql(database, application + QStringLiteral("commit;\n")), QStringList());
    if (lowerExit == 0)
        QCOMPARE(Isql(lowered, application + QStringLiteral("commit;\n")), QStringList());
}

void TestCliLinkUses::servesAnyNumberOfLinks_data()
{
    // One row per server; the schema is built in the test itself.
    AddServerRows(Fb3, Fb4);
}

// Far more links than one statement may name tables (256): every
// generator behind, each of them put in line, and then every table takes
// its next insert.
void TestCliLinkUses::servesAnyNumberOfLinks()
{
    QFETCH(TTestServer *, server);
    // 250 trigger links plus 50 identity columns: 300 links, beyond the 256 tables one statement
    // may name.
    constexpr int triggerTables = 250;
    constexpr int identityTables = 50;
    // The tables first, in one transaction, then their rows: a commit for
    // each of hundreds of statements would take minutes through a server.
    QString tables = QStringLiteral("set autoddl off;\nset term ^;\n");
    QString rows;
    QString inserts;
    for (int table = 0; table < triggerTables; ++table) {
        // Zero-padded names, T000 to T249, so every table, trigger and generator name is distinct
        // and the same length.
        const QString name = QStringLiteral("T%1").arg(table, 3, 10, QLatin1Char('0'));
        const QString generator = QStringLiteral("G%1").arg(table, 3, 10, QLatin1Char('0'));
        tables += QStringLiteral("create sequence %2^\n"
                                 "create table %1 (ID integer not null primary key, N integer)^\n"
                                 "create trigger %1_BI for %1 before insert as begin "
                                 "if (new.ID is null) then new.ID = gen_id(%2, 1); end^\n")
                      .arg(name, generator);
        // Two rows take keys 1 and 2, then the generator goes back to 0. The next insert would
        // take key 1 again, so each link is behind.
        rows += QStringLiteral("insert into %1 default values; insert into %1 default values;\n"
                               "set generator %2 to 0;\n")
                    .arg(name, generator);
        inserts += QStringLiteral("insert into %1 default values;\n").arg(name);
    }
    for (int table = 0; table < identityTables; ++table) {
        const QString name = QStringLiteral("I%1").arg(table, 3, 10, QLatin1Char('0'));
        tables += QStringLiteral("create table %1 (ID integer generated by default as identity "
                                 "primary key, N integer)^\n")
                      .arg(name);
        // The identity's two rows are committed before the restart to 0, which leaves every
        // identity behind by the same two keys.
        rows += QStringLiteral("insert into %1 (N) values (1); insert into %1 (N) values (1);\n"
                               "commit;\nalter table %1 alter ID restart with 0;\n")
                    .arg(name);
        // One more insert per table, run only after the reset has put every generator back in
        // line.
        inserts += QStringLiteral("insert into %1 (N) values (2);\n").arg(name);
    }
    // Closes the `^` terminator, commits the DDL and turns `autoddl` back on before the rows and
    // their final commit.
    const QString schema = tables + QStringLiteral("set term ;^\ncommit;\nset autoddl on;\n") +
                           rows + QStringLiteral("commit;\n");
    const QString database = server->NewDatabase(CaseSchema(schema));

    const TCliRun check = RunCli(
        {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--json"), database});
    // Status 1 is expected with every link behind. Only the first 2000 characters are printed on
    // failure, since the output for 300 links is long.
    QVERIFY2(check.ExitCode == 1, qPrintable(check.Out.left(2000) + check.Error));
    const QStringList statuses = Statuses(check);
    // One status per link, so no link may be dropped or counted twice.
    QCOMPARE(statuses.size(), triggerTables + identityTables);
    QCOMPARE(statuses.filter(QStringLiteral(" behind")).size(), statuses.size());

    const TCliRun reset = RunCli({QStringLiteral("reset"), QStringLiteral("--all"), database});
    QVERIFY2(reset.ExitCode == 0, qPrintable(reset.Out.right(2000) + reset.Error));
    QVERIFY(reset.Out.contains(QStringLiteral("Operazione effettuata con successo")));
    // Every table, trigger and identity alike, must take its next insert without an error.
    QCOMPARE(Isql(database, inserts + QStringLiteral("commit;\n")), QStringList());

    const TCliRun after = RunCli(
        {QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--json"), database});
    // A second check must find everything in line, with status 0.
    QVERIFY2(after.ExitCode == 0, qPrintable(after.Out.left(2000) + after.Error));
}

void TestCliLinkUses::messagesSayWhatToDo_data()
{
    AddServerRows(Fb3, Fb4);
}

// A read-only database, and a user who may not use an identity's generator:
// the message says what to do, not where in the program's own statement the
// server stopped.
void TestCliLinkUses::messagesSayWhatToDo()
{
    QFETCH(TTestServer *, server);
    // G stays at 0 while T holds key 3, so the link is behind. The new user may read both tables
    // and use G, but is given nothing on the identity's own generator.
    const QString database = server->NewDatabase(CaseSchema(
        QStringLiteral("create sequence G;\n") + TriggerTable(QStringLiteral("T"), "integer", "G") +
        QStringLiteral("create table PAZIENTI (ID integer generated by default as identity "
                       "primary key);\n"
                       "insert into T (ID) values (3);\n"
                       "insert into PAZIENTI default values;\n"
                       "create or alter user TECNICO password 'tecnico' using plugin Srp;\n"
                       "grant select on T to user TECNICO;\n"
                       "grant select on PAZIENTI to user TECNICO;\n"
                       "grant usage on sequence G to user TECNICO;\n")));

    const QTemporaryDir dir;
    QFile passwordFile(dir.filePath(QStringLiteral("password")));
    QVERIFY(passwordFile.open(QIODevice::WriteOnly));
    passwordFile.write("tecnico\n");
    // Owner-only read and write, since a password file readable by group or others is rejected as
    // a usage error.
    passwordFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    passwordFile.close();
    const TCliRun check =
        RunCli({QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--user"),
                QStringLiteral("TECNICO"), QStringLiteral("--password-file"),
                passwordFile.fileName(), QStringLiteral("--json"), database});
    // If no PAZIENTI target is found, `pazienti` stays empty and the next check fails with the
    // whole output printed.
    QJsonObject pazienti;
    for (const QJsonValue target : DatabaseOf(check)[QLatin1String("targets")].toArray())
        if (target[QLatin1String("table")].toString() == QLatin1String("PAZIENTI"))
            pazienti = target.toObject();
    const QString refused = pazienti[QLatin1String("error")].toString();
    QVERIFY2(refused.contains(QStringLiteral("colonna PAZIENTI.ID")), qPrintable(check.Out));
    // The generator's name is read from the JSON rather than written into the test. The message
    // must give the exact `GRANT` statement to run.
    QVERIFY2(refused.contains(QStringLiteral("GRANT USAGE ON SEQUENCE \"%1\" TO USER TECNICO")
                                  .arg(pazienti[QLatin1String("generator")].toString())),
             qPrintable(refused));

    // `gfix` puts the database in read-only mode and is expected to print nothing.
    QCOMPARE(RunProgram(QStringLiteral("gfix"),
                        {QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                         QStringLiteral("-password"), server->Password, QStringLiteral("-mode"),
                         QStringLiteral("read_only"), database},
                        {}),
             QString());
    // Runs without `--user`, as the default login. The reset must fail with status 2 and say the
    // database is read-only and G was not changed.
    const TCliRun reset = RunCli({QStringLiteral("reset"), QStringLiteral("--all"), database});
    QCOMPARE(reset.ExitCode, 2);
    QVERIFY2(reset.Out.contains(QStringLiteral("Errore: T.ID: Il database è in sola lettura: il "
                                               "generatore G non è stato modificato.")),
             qPrintable(reset.Out));
    // The server's position text inside the program's own statement must not reach the user.
    QVERIFY2(!reset.Out.contains(QStringLiteral("At block")), qPrintable(reset.Out));

    // A database without links says so, not only its name.
    const QString plain = server->NewDatabase(
        CaseSchema(QStringLiteral("create table SOLA (ID integer not null primary key);\n")));
    // A database with no generator-fed key exits 0 and says that no link was found.
    const TCliRun none = RunCli({QStringLiteral("links"), plain});
    QCOMPARE(none.ExitCode, 0);
    QVERIFY2(none.Out.contains(QStringLiteral("Nessun collegamento: il catalogo del database non "
                                              "mostra alcuna colonna che prenda le chiavi da un "
                                              "generatore.")),
             qPrintable(none.Out));
}

// `QTEST_GUILESS_MAIN` runs the tests without a GUI application. The `.moc` include is needed
// because the `Q_OBJECT` class is declared in this `.cpp` file.
QTEST_GUILESS_MAIN(TestCliLinkUses)
#include "tst_cli_link_uses.moc"
