#include "CliTestSupport.h"
#include "TestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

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
    void messagesSayWhatToDo_data();
    void messagesSayWhatToDo();

private:
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
};

namespace
{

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
    return QStringLiteral("create table %1 (ID %2 not null primary key, N integer);\n"
                          "set term ^;\n"
                          "create trigger %1_BI for %1 before insert as begin "
                          "if (new.ID is null) then new.ID = gen_id(%3, %4); end^\n"
                          "set term ;^\n")
        .arg(table, keyType, generator, step);
}

QJsonObject DatabaseOf(const TCliRun &run)
{
    return QJsonDocument::fromJson(run.Out.toUtf8())[QLatin1String("databases")][0].toObject();
}

QString LinkName(const QJsonValue &target)
{
    return QStringLiteral("%1.%2<-%3")
        .arg(target[QLatin1String("table")].toString(), target[QLatin1String("column")].toString(),
             target[QLatin1String("generator")].toString());
}

// "T.C<-G", and " held" where a reset leaves the generator alone.
QStringList Links(const TCliRun &links)
{
    QStringList found;
    for (const QJsonValue target : DatabaseOf(links)[QLatin1String("targets")].toArray())
        found << LinkName(target) +
                     (target[QLatin1String("held")].isNull() ? QString() : QStringLiteral(" held"));
    return found;
}

QStringList UndeterminedGenerators(const TCliRun &links)
{
    QStringList generators;
    for (const QJsonValue entry : DatabaseOf(links)[QLatin1String("undetermined")].toArray())
        if (!generators.contains(entry[QLatin1String("generator")].toString()))
            generators << entry[QLatin1String("generator")].toString();
    return generators;
}

// "T.C<-G status", "error" where the link could not be read.
QStringList Statuses(const TCliRun &check)
{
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
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
}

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
    };
    const QString noStep;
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
    };
    for (TTestServer *server : {&Fb3, &Fb4})
        for (const TCase &row : cases)
            QTest::addRow("%s, %s", row.Name, qPrintable(server->Label))
                << server << row.Schema << row.Links << row.Undetermined << row.Statuses
                << row.CheckExit << row.ResetExit << row.AfterReset << row.LowerExit
                << row.AfterLower << row.Application << row.ResetText;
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
    const QString database = server->NewDatabase(CaseSchema(schema));
    const QString lowered = server->NewDatabase(CaseSchema(schema));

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
    QVERIFY2(reset.ExitCode == resetExit, qPrintable(reset.Out + reset.Error));
    QCOMPARE(reset.Out.contains(QStringLiteral("Operazione effettuata con successo")),
             resetExit == 0);
    for (const QString &part : resetText)
        QVERIFY2(reset.Out.contains(part), qPrintable(part + QLatin1Char('\n') + reset.Out));
    QCOMPARE(Generators(database, afterReset), afterReset);

    const TCliRun lower = RunCli(
        {QStringLiteral("reset"), QStringLiteral("--all"), QStringLiteral("--lower"), lowered});
    QVERIFY2(lower.ExitCode == lowerExit, qPrintable(lower.Out + lower.Error));
    QCOMPARE(Generators(lowered, afterLower), afterLower);

    if (resetExit == 0)
        QCOMPARE(Isql(database, application + QStringLiteral("commit;\n")), QStringList());
    if (lowerExit == 0)
        QCOMPARE(Isql(lowered, application + QStringLiteral("commit;\n")), QStringList());
}

void TestCliLinkUses::messagesSayWhatToDo_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::newRow("fb3") << &Fb3;
    QTest::newRow("fb4") << &Fb4;
}

// A read-only database, and a user who may not use an identity's generator:
// the message says what to do, not where in the program's own statement the
// server stopped.
void TestCliLinkUses::messagesSayWhatToDo()
{
    QFETCH(TTestServer *, server);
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
    passwordFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    passwordFile.close();
    const TCliRun check =
        RunCli({QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--user"),
                QStringLiteral("TECNICO"), QStringLiteral("--password-file"),
                passwordFile.fileName(), QStringLiteral("--json"), database});
    QJsonObject pazienti;
    for (const QJsonValue target : DatabaseOf(check)[QLatin1String("targets")].toArray())
        if (target[QLatin1String("table")].toString() == QLatin1String("PAZIENTI"))
            pazienti = target.toObject();
    const QString refused = pazienti[QLatin1String("error")].toString();
    QVERIFY2(refused.contains(QStringLiteral("colonna PAZIENTI.ID")), qPrintable(check.Out));
    QVERIFY2(refused.contains(QStringLiteral("GRANT USAGE ON SEQUENCE \"%1\" TO USER TECNICO")
                                  .arg(pazienti[QLatin1String("generator")].toString())),
             qPrintable(refused));

    QCOMPARE(RunProgram(QStringLiteral("gfix"),
                        {QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                         QStringLiteral("-password"), server->Password, QStringLiteral("-mode"),
                         QStringLiteral("read_only"), database},
                        {}),
             QString());
    const TCliRun reset = RunCli({QStringLiteral("reset"), QStringLiteral("--all"), database});
    QCOMPARE(reset.ExitCode, 2);
    QVERIFY2(reset.Out.contains(QStringLiteral("Errore: T.ID: Il database è in sola lettura: il "
                                               "generatore G non è stato modificato.")),
             qPrintable(reset.Out));
    QVERIFY2(!reset.Out.contains(QStringLiteral("At block")), qPrintable(reset.Out));
}

QTEST_GUILESS_MAIN(TestCliLinkUses)
#include "tst_cli_link_uses.moc"
