/*
 * Tests the CLI's check command, and some of reset's reports, on fixture databases built in a
 * fresh temporary directory for each test function. Each case prepares a database with a prior
 * reset, an isql-fb script or a gbak round trip, then runs the CLI in text form, JSON form or
 * both. It compares the statuses, the exit codes and the warnings. Exit code 0 follows generators
 * that are aligned or ahead. Exit code 1 follows generators that are behind, or a fault such as an
 * increment of 0 or below or an identity key. Exit code 2 follows a target that cannot be read or
 * a refused reset. The last case checks that the check of the seven standard targets and the check
 * of every link give one generator the same status.
 */
#include "CliTestSupport.h"
#include "FixtureDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

// The check's statuses, its warnings for an increment of 0 or below, an
// empty table, and a target whose table or generator cannot be read.
class TestCliCheck : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so each starts with an empty directory.
    void init();
    void statuses_data();
    void statuses();
    void zeroIncrementIsShown();
    void negativeIncrementIsAFault();
    void emptyTableHasNoMaximum();
    void identityKeyIsShown();
    void unreadableTarget_data();
    void unreadableTarget();
    void sameStatusInBothChecks_data();
    void sameStatusInBothChecks();

private:
    QString NewDatabase();

    // Replaced by init, which deletes the previous test's directory and the databases in it.
    std::unique_ptr<QTemporaryDir> Dir;
};

namespace
{

QJsonArray TargetsOf(const TCliRun &run)
{
    // Reads the targets of the report's first database; output that is not JSON gives an empty
    // array, and the comparisons then fail.
    return QJsonDocument::fromJson(
               run.Out.toUtf8())[QLatin1String("databases")][0][QLatin1String("targets")]
        .toArray();
}

QStringList JsonStatuses(const TCliRun &run)
{
    QStringList statuses;
    // One status per target, in report order; a target whose status is null gives an empty string.
    for (const QJsonValue target : TargetsOf(run))
        statuses << target[QLatin1String("status")].toString();
    return statuses;
}

// The last column of each row of the text table: the status.
QStringList TextStatuses(const TCliRun &run)
{
    QStringList statuses;
    const QStringList lines = run.Out.split(QLatin1Char('\n'));
    for (int row = 2; row < 2 + GeneratorTargetCount && row < lines.size(); ++row)
        statuses << lines[row].section(QLatin1Char(' '), -1);
    return statuses;
}

QStringList Repeated(const QString &text)
{
    // One copy of text per standard target, for runs where every target should show the same
    // status.
    QStringList list;
    for (int index = 0; index < GeneratorTargetCount; ++index)
        list << text;
    return list;
}

// clinica's generator, target 1, is the one the cases break.
QStringList WithFaultAtClinica(QStringList statuses)
{
    // Takes the list by value, so the caller's list is left as it was.
    statuses[1] = QStringLiteral("guasto");
    return statuses;
}

QString StatusOfTable(const TCliRun &run, const QString &table)
{
    const QJsonArray targets = TargetsOf(run);
    // Names are compared exactly: the seven report clinica, while a check of every link reports
    // CLINICA, so callers pass each one's spelling.
    const auto found = std::find_if(targets.begin(), targets.end(), [&](const QJsonValue &target) {
        return target[QLatin1String("table")].toString() == table;
    });
    return found == targets.end() ? QString() : (*found)[QLatin1String("status")].toString();
}

QString ZeroIncrementWarning(const QString &generatorName)
{
    // The exact line the CLI prints, final newline included, so tests can require that the output
    // ends with it.
    return QStringLiteral("Attenzione: il generatore %1 ha incremento 0, quindi NEXT VALUE FOR "
                          "restituisce sempre lo stesso valore; la reimpostazione non lo "
                          "corregge.\n")
        .arg(generatorName);
}

} // namespace

void TestCliCheck::init()
{
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
}

// Every table of the standard fixture has its own maximum, and every
// generator starts below it.
QString TestCliCheck::NewDatabase()
{
    QString path = Dir->filePath(QStringLiteral("clinica.fdb"));
    CreateFixtureDatabase(path, TFixtureSchema::Standard());
    return path;
}

void TestCliCheck::statuses_data()
{
    // before picks the preparation: empty for none, reset for a prior reset run, raise for
    // generators set above their tables.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("italian");
    QTest::addColumn<int>("exitCode");

    // A fresh fixture's generators lie below their tables' maxima, so every target is behind and
    // the check exits 1.
    QTest::newRow("generators behind") << ""
                                       << "behind"
                                       << "indietro" << 1;
    QTest::newRow("after a reset") << "reset"
                                   << "aligned"
                                   << "allineato" << 0;
    QTest::newRow("generators above the data") << "raise"
                                               << "ahead"
                                               << "avanti" << 0;
}

void TestCliCheck::statuses()
{
    QFETCH(QString, before);
    QFETCH(QString, status);
    QFETCH(QString, italian);
    QFETCH(int, exitCode);
    const QString path = NewDatabase();
    if (before == QLatin1String("reset"))
        QCOMPARE(RunCli({QStringLiteral("reset"), path}).ExitCode, 0);
    if (before == QLatin1String("raise")) {
        QString script;
        // Each generator is set 1000 above its table's maximum, so every target is ahead, which
        // still exits 0.
        for (int index = 0; index < GeneratorTargetCount; ++index)
            script += QStringLiteral("set generator %1 to %2;\n")
                          .arg(GeneratorTargets[index].Link.GeneratorName)
                          .arg(TFixtureSchema::StandardMaximum(index) + 1000);
        // The trailing commit makes the new values visible to the CLI's own connection.
        Isql(path, script + QStringLiteral("commit;\n"));
    }

    const TCliRun text = RunCli({QStringLiteral("check"), path});
    const TCliRun json = RunCli({QStringLiteral("check"), QStringLiteral("--json"), path});

    QCOMPARE(text.ExitCode, exitCode);
    QCOMPARE(json.ExitCode, exitCode);
    QCOMPARE(TextStatuses(text), Repeated(italian));
    QCOMPARE(JsonStatuses(json), Repeated(status));
    // Only the text run is required to write nothing on standard error.
    QCOMPARE(text.Error, QString());
}

// A reset cannot cure it, so a reset reports it too, but succeeds; the
// check fails on it even with every generator in line.
void TestCliCheck::zeroIncrementIsShown()
{
    const QString path = NewDatabase();
    GiveZeroIncrement(path, QStringLiteral("cod_clin_gen"));

    // The reset still exits 0 with the zero increment in place, and its output carries the
    // warning.
    const TCliRun reset = RunCli({QStringLiteral("reset"), path});
    QCOMPARE(reset.ExitCode, 0);
    QVERIFY2(reset.Out.contains(ZeroIncrementWarning(QStringLiteral("cod_clin_gen"))),
             qPrintable(reset.Out));

    const TCliRun check = RunCli({QStringLiteral("check"), path});
    QCOMPARE(check.ExitCode, 1);
    // After the reset every generator is in line, yet target 1 shows guasto; its warning ends the
    // output and is the only one.
    QCOMPARE(TextStatuses(check), WithFaultAtClinica(Repeated(QStringLiteral("allineato"))));
    QVERIFY2(check.Out.endsWith(ZeroIncrementWarning(QStringLiteral("cod_clin_gen"))),
             qPrintable(check.Out));
    QCOMPARE(check.Out.count(QStringLiteral("Attenzione")), 1);

    const QJsonArray targets =
        TargetsOf(RunCli({QStringLiteral("check"), QStringLiteral("--json"), path}));
    // The -1 default tells a missing field apart from a real 0; target 0 keeps its increment of 1.
    QCOMPARE(targets[1][QLatin1String("increment")].toInteger(-1), 0);
    QCOMPARE(targets[0][QLatin1String("increment")].toInteger(-1), 1);
}

// Generator in line, yet NEXT VALUE FOR steps down into the table's keys:
// the check fails on it, and a reset refuses it rather than report success.
void TestCliCheck::negativeIncrementIsAFault()
{
    const QString path = NewDatabase();
    // Reset first so that every generator is in line; SQL accepts a negative increment, unlike 0.
    QCOMPARE(RunCli({QStringLiteral("reset"), path}).ExitCode, 0);
    Isql(path, QStringLiteral("alter sequence cod_clin_gen increment by -1;\ncommit;\n"));
    const QString warning = QStringLiteral(
        "Attenzione: il generatore cod_clin_gen ha incremento -1, quindi NEXT VALUE FOR "
        "restituisce valori sempre più piccoli, che ricadono sulle chiavi già presenti: gli "
        "inserimenti falliscono, e la reimpostazione non lo corregge. Correggere l'incremento "
        "con ALTER SEQUENCE cod_clin_gen INCREMENT BY 1.\n");

    const TCliRun check = RunCli({QStringLiteral("check"), path});
    QCOMPARE(check.ExitCode, 1);
    QCOMPARE(TextStatuses(check), WithFaultAtClinica(Repeated(QStringLiteral("allineato"))));
    QVERIFY2(check.Out.endsWith(warning), qPrintable(check.Out));

    const TCliRun reset = RunCli({QStringLiteral("reset"), QStringLiteral("--json"), path});
    // The refused reset exits 2: target 0 has no error, and target 1 has no after value and
    // carries the message from RequireRisingIncrement.
    QCOMPARE(reset.ExitCode, 2);
    const QJsonArray targets = TargetsOf(reset);
    QVERIFY(targets[0][QLatin1String("error")].isNull());
    QVERIFY(targets[1][QLatin1String("after")].isNull());
    QCOMPARE(targets[1][QLatin1String("error")].toString(),
             QStringLiteral("Il generatore cod_clin_gen ha incremento -1: NEXT VALUE FOR ne dà "
                            "valori sempre più piccoli, che ricadono sulle chiavi già presenti "
                            "nella tabella clinica, e nessuna reimpostazione lo evita. Il "
                            "generatore non è stato modificato: correggerne l'incremento (ALTER "
                            "SEQUENCE cod_clin_gen INCREMENT BY 1) e riprovare."));
    // The generator still holds the table's maximum from the first reset, so the refused reset did
    // not move it.
    QCOMPARE(
        Isql(path, QStringLiteral("select gen_id(cod_clin_gen, 0) from rdb$database;\n")).last(),
        QString::number(TFixtureSchema::StandardMaximum(1)));
}

// Its largest key is no key at all: shown as unknown, and flagged, while a
// reset still gives its generator 0.
void TestCliCheck::emptyTableHasNoMaximum()
{
    // note is the fifth target.
    constexpr int note = 4;
    const QString path = NewDatabase();
    Isql(path, QStringLiteral("delete from note;\ncommit;\n"));

    const TCliRun text = RunCli({QStringLiteral("check"), path});
    const QStringList noteRow = text.Out.split(QLatin1Char('\n'))
                                    .value(2 + note)
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Tabella, Nome tabella, Chiave, Generatore, Valore, Incremento, Massimo, Stato
    QCOMPARE(noteRow.value(6), QStringLiteral("—"));

    for (const QString &command : {QStringLiteral("check"), QStringLiteral("reset")}) {
        const QJsonArray targets = TargetsOf(RunCli({command, QStringLiteral("--json"), path}));
        // Each default given to toBool is the opposite of the expected value, so a missing field
        // fails the comparison.
        QVERIFY2(targets[note][QLatin1String("maximum")].isNull(), qPrintable(command));
        QCOMPARE(targets[note][QLatin1String("empty_table")].toBool(false), true);
        QCOMPARE(targets[0][QLatin1String("empty_table")].toBool(true), false);
        QCOMPARE(targets[0][QLatin1String("maximum")].toInteger(),
                 TFixtureSchema::StandardMaximum(0));
    }
    // After the reset above, the generator of the emptied table holds 0.
    QCOMPARE(
        Isql(path, QStringLiteral("select gen_id(cod_id_note, 0) from rdb$database;\n")).last(),
        QStringLiteral("0"));
}

// Its inserts take keys from the identity's own generator: after a reset of
// the named one they still collide, so a check with every generator in line
// still fails on it.
void TestCliCheck::identityKeyIsShown()
{
    const QString path = Dir->filePath(QStringLiteral("identity.fdb"));
    TFixtureSchema schema = TFixtureSchema::Standard();
    // Table 4 gets an identity key, so inserts into note take keys from the identity's generator
    // and not from cod_id_note.
    schema.Tables[4].KeyType = QStringLiteral("integer generated by default as identity");
    CreateFixtureDatabase(path, schema);
    const QString warning = QStringLiteral(
        "Attenzione: la colonna note.id_note è una colonna identity, che prende le chiavi dal "
        "proprio generatore e non da cod_id_note; la reimpostazione di cod_id_note non corregge "
        "i suoi inserimenti.\n");

    const TCliRun reset = RunCli({QStringLiteral("reset"), path});
    QCOMPARE(reset.ExitCode, 0);
    QVERIFY2(reset.Out.contains(warning), qPrintable(reset.Out));

    const TCliRun check = RunCli({QStringLiteral("check"), path});
    QCOMPARE(check.ExitCode, 1);
    // Every status reads aligned, yet the check exits 1 on the identity warning alone, which is
    // printed once, at the end.
    QCOMPARE(TextStatuses(check), Repeated(QStringLiteral("allineato")));
    QVERIFY2(check.Out.endsWith(warning), qPrintable(check.Out));
    QCOMPARE(check.Out.count(QStringLiteral("Attenzione")), 1);

    const QJsonArray targets =
        TargetsOf(RunCli({QStringLiteral("check"), QStringLiteral("--json"), path}));
    // Only note's target is flagged, and target 3 is not; each default is the opposite of the
    // expected value.
    QCOMPARE(targets[4][QLatin1String("identity_key")].toBool(false), true);
    QCOMPARE(targets[3][QLatin1String("identity_key")].toBool(true), false);
}

void TestCliCheck::unreadableTarget_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("valueRead");
    QTest::addColumn<QString>("error");

    // Each row: a change made to note, whether its generator's value can still be read, and the
    // error expected for that target.
    QTest::newRow("fractional maximum")
        << "recreate table note (id_note numeric(18,2), payload varchar(20));\n"
           "insert into note values (3.50, 'row');\n"
        << true << "Il valore massimo di note.id_note non è un numero intero: 3.5";
    // The generator still exists, so its value is read before the table's read fails with the
    // server's message.
    QTest::newRow("missing table") << "drop table note;\n"
                                   << true
                                   << "Dynamic SQL Error\n-SQL error code = -204\n-Table "
                                      "unknown\n-NOTE\n-At line 1, column 26";
    // With the generator gone its value cannot be read, so value stays null in the report.
    QTest::newRow("missing generator")
        << "drop generator cod_id_note;\n"
        << false << "invalid request BLR at offset 102\n-generator COD_ID_NOTE is not defined";
}

// The check goes on past a target it cannot read, and says why for that
// target; the database then counts as not checked, and its error is the
// first target's. Immagini's table, emptied, is unreadable too.
void TestCliCheck::unreadableTarget()
{
    QFETCH(QString, change);
    QFETCH(bool, valueRead);
    QFETCH(QString, error);
    constexpr int note = 4;
    constexpr int immagini = 5;
    const QString path = NewDatabase();
    // Every case also drops immagini, so each run has two failing targets.
    Isql(path, change + QStringLiteral("drop table immagini;\ncommit;\n"));

    const TCliRun json = RunCli({QStringLiteral("check"), QStringLiteral("--json"), path});
    const TCliRun text = RunCli({QStringLiteral("check"), path});

    QCOMPARE(json.ExitCode, 2);
    QCOMPARE(text.ExitCode, 2);
    const QJsonObject database =
        QJsonDocument::fromJson(json.Out.toUtf8())[QLatin1String("databases")][0].toObject();
    // The database's error is the first failing target's error, prefixed with that target's name.
    QCOMPARE(database[QLatin1String("error")].toString(), QStringLiteral("Note: ") + error);
    const QJsonArray targets = database[QLatin1String("targets")].toArray();
    QCOMPARE(targets.size(), GeneratorTargetCount);
    QVERIFY(targets[note][QLatin1String("status")].isNull());
    // value is null only in the case where the generator itself cannot be read.
    QCOMPARE(targets[note][QLatin1String("value")].isNull(), !valueRead);
    QCOMPARE(targets[note][QLatin1String("error")].toString(), error);
    QVERIFY(targets[immagini][QLatin1String("status")].isNull());
    QVERIFY(targets[immagini][QLatin1String("error")].toString().contains(
        QStringLiteral("-IMMAGINI\n")));
    // The check goes on past both failures: every other target is read and reported behind, with
    // no error.
    for (int index = 0; index < GeneratorTargetCount; ++index)
        if (index != note && index != immagini) {
            QCOMPARE(targets[index][QLatin1String("status")].toString(), "behind");
            QVERIFY(targets[index][QLatin1String("error")].isNull());
        }

    // Each target that failed has its own line, in the targets' order.
    QCOMPARE(TextStatuses(text)[note], "errore");
    // Continuation lines of a multi-line error are indented by eight spaces, and Note's error line
    // is followed directly by Immagini's.
    const QString noteError =
        QStringLiteral("\nErrore: Note: ") +
        QString(error).replace(QLatin1Char('\n'), QStringLiteral("\n        ")) +
        QStringLiteral("\nErrore: Immagini: ");
    QVERIFY2(text.Out.contains(noteError), qPrintable(text.Out));
}

void TestCliCheck::sameStatusInBothChecks_data()
{
    QTest::addColumn<int>("increment");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("exitCode");

    // Increments of 0 and below are faults that exit 1; any positive increment, 5 included, leaves
    // the reset generator aligned.
    QTest::newRow("-1") << -1 << "fault" << 1;
    QTest::newRow("0") << 0 << "fault" << 1;
    QTest::newRow("1") << 1 << "aligned" << 0;
    QTest::newRow("5") << 5 << "aligned" << 0;
}

// The check of the seven and the check of every link judge a generator in
// one place: the same generator, the same status and exit status.
void TestCliCheck::sameStatusInBothChecks()
{
    QFETCH(int, increment);
    QFETCH(QString, status);
    QFETCH(int, exitCode);
    const QString path = NewDatabase();
    QCOMPARE(RunCli({QStringLiteral("reset"), path}).ExitCode, 0);
    // A zero increment needs the gbak round trip, because SQL refuses 0; every other value goes
    // through ALTER SEQUENCE.
    if (increment == 0)
        GiveZeroIncrement(path, QStringLiteral("cod_clin_gen"));
    else
        Isql(path, QStringLiteral("alter sequence cod_clin_gen increment by %1;\ncommit;\n")
                       .arg(increment));

    const TCliRun seven = RunCli({QStringLiteral("check"), QStringLiteral("--json"), path});
    // --all checks every link, and its report spells the table as the catalogue stores it.
    const TCliRun all =
        RunCli({QStringLiteral("check"), QStringLiteral("--all"), QStringLiteral("--json"), path});
    QCOMPARE(StatusOfTable(seven, QStringLiteral("clinica")), status);
    QCOMPARE(StatusOfTable(all, QStringLiteral("CLINICA")), status);
    QCOMPARE(seven.ExitCode, exitCode);
    QCOMPARE(all.ExitCode, exitCode);
}

// Builds a main without a GUI; the moc include is needed because the Q_OBJECT class is declared in
// this file.
QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_cli_check.moc"
