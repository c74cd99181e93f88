/*
 * Tests the reset command's --table option and its stop at the first error, in both text and JSON.
 * tableOption checks how names are matched to targets and which usage errors end the run before
 * anything changes. runStopsAtFirstError removes Note's table and checks which targets were reset,
 * which one failed and which were not run. Each test gets a fresh folder from init, and
 * NewDatabase builds every database in it.
 */
#include "CliTestSupport.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The reset of the targets that --table names, in their order, and a run
// that stops at its first error as the window's "Avvia Tutti" does, with a
// report that says which targets it reset.
class TestCliReset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tableOption_data();
    void tableOption();
    void runStopsAtFirstError_data();
    void runStopsAtFirstError();

private:
    QString NewDatabase(const QString &name, const TFixtureSchema &schema);

    // Recreated by init before every test, which removes the previous test's databases.
    std::unique_ptr<QTemporaryDir> Dir;
};

namespace
{

using TGeneratorValues = std::array<qint64, GeneratorTargetCount>;

// Builds reset followed by a --table pair for each name, in order. The caller appends the database
// path, and an empty list names no table.
QStringList TableOptions(const QStringList &names)
{
    QStringList arguments{QStringLiteral("reset")};
    for (const QString &name : names)
        arguments << QStringLiteral("--table") << name;
    return arguments;
}

// The rows of the text table, with runs of blanks made single.
QStringList TableRows(const QString &text, qsizetype rows)
{
    QStringList simplified;
    // Skips the Database line and the headings, then takes the given number of target rows.
    // simplified collapses the column padding, so rows can be matched by their words.
    for (const QString &line : text.split(QLatin1Char('\n')).mid(2, rows))
        simplified << line.simplified();
    return simplified;
}

// The error text expected for Note's missing table, both in the target's error and after the
// "Note: " prefix.
const QString TableUnknown = QStringLiteral("Dynamic SQL Error\n"
                                            "-SQL error code = -204\n"
                                            "-Table unknown\n"
                                            "-NOTE\n"
                                            "-At line 1, column 26");

} // namespace

void TestCliReset::init()
{
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
}

QString TestCliReset::NewDatabase(const QString &name, const TFixtureSchema &schema)
{
    QString path = Dir->filePath(name);
    CreateFixtureDatabase(path, schema);
    return path;
}

void TestCliReset::tableOption_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("targets"); // in the order of the report
    QTest::addColumn<QString>("usageError");

    // Captions and table names match in any case, including the accented À.
    QTest::newRow("caption") << QStringList{"Contabilità"} << QList<int>{3} << QString();
    QTest::newRow("table name") << QStringList{"contab"} << QList<int>{3} << QString();
    QTest::newRow("table name in capitals") << QStringList{"CONTAB"} << QList<int>{3} << QString();
    QTest::newRow("caption in capitals, accent too")
        << QStringList{"CONTABILITÀ"} << QList<int>{3} << QString();
    QTest::newRow("caption in lower case")
        << QStringList{"contabilità"} << QList<int>{3} << QString();
    // The report follows the order given, not the table order: note is target 4 and Clinica is
    // target 1.
    QTest::newRow("two tables, in the order given")
        << QStringList{"note", "Clinica"} << QList<int>{4, 1} << QString();
    // An unknown name fails the whole run even after a valid one, and the message lists every
    // caption with its table name.
    QTest::newRow("unknown name")
        << QStringList{"note", "fatture"} << QList<int>()
        << "Tabella sconosciuta \"fatture\"; le tabelle sono: Anagrafica (ANAGRAFICA), Clinica "
           "(clinica), SClinica (sclinica), Contabilità (contab), Note (note), Immagini "
           "(immagini), Documenti (documenti).";
    // Note and NOTE name the same table, so a duplicate is caught even when one name is the
    // caption and the other the table name.
    QTest::newRow("one table twice, by caption and by name")
        << QStringList{"Note", "clinica", "NOTE"} << QList<int>()
        << "--table indica due volte la tabella Note.";
}

void TestCliReset::tableOption()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, targets);
    QFETCH(QString, usageError);
    const QString path = NewDatabase(QStringLiteral("clinica.fdb"), TFixtureSchema::Standard());

    const TCliRun run = RunCli(TableOptions(names) << path);

    // The starting values; only the targets the report lists are changed below.
    TGeneratorValues expected = TFixtureSchema::StandardGeneratorsUpTo(-1);
    if (!usageError.isEmpty()) {
        // A usage error ends with 64, writes nothing to standard output and changes no generator.
        QCOMPARE(run.ExitCode, 64);
        QCOMPARE(run.Out, QString());
        QCOMPARE(run.Error, QStringLiteral("setgenerator-cli: %1\n"
                                           "Per le istruzioni: setgenerator-cli --help\n")
                                .arg(usageError));
    } else {
        QCOMPARE(run.ExitCode, 0);
        // Skipping empty parts drops the final newline, so two targets give five lines.
        const QStringList lines = run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // the database, the headings, a row for each target, the outcome
        QCOMPARE(lines.size(), 3 + targets.size());
        for (qsizetype row = 0; row < targets.size(); ++row) {
            QVERIFY2(lines[2 + row].startsWith(GeneratorTargets[targets[row]].Caption),
                     qPrintable(run.Out));
            // Each reported target must now hold its table's maximum key.
            expected[targets[row]] = TFixtureSchema::StandardMaximum(targets[row]);
        }
    }
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(), expected);
}

void TestCliReset::runStopsAtFirstError_data()
{
    QTest::addColumn<QStringList>("names");  // for --table; none: all seven
    QTest::addColumn<QList<int>>("targets"); // in the order of the report
    QTest::addColumn<int>("committed");      // how many of them were reset before Note failed

    // With all seven, targets 0 to 3 are reset, Note at position 4 fails, and 5 and 6 are not run.
    QTest::newRow("all seven") << QStringList() << QList<int>{0, 1, 2, 3, 4, 5, 6} << 4;
    // Only contab is reset before note fails, and clinica after it is not run.
    QTest::newRow("three tables named")
        << QStringList{"contab", "note", "clinica"} << QList<int>{3, 4, 1} << 1;
}

// Note's table is missing. Each target the run reached reports its own
// outcome; those after the failure report nothing but their increment,
// read before the run, and are left as they were.
void TestCliReset::runStopsAtFirstError()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, targets);
    QFETCH(int, committed);
    TFixtureSchema schema = TFixtureSchema::Standard();
    // Note's table is left out of the schema, so its reset fails.
    schema.Tables[4].Present = false;
    // Each run changes generators, so the text run and the JSON run each get their own database.
    const QString textPath = NewDatabase(QStringLiteral("text.fdb"), schema);
    const QString jsonPath = NewDatabase(QStringLiteral("json.fdb"), schema);

    const TCliRun text = RunCli(TableOptions(names) << textPath);
    const TCliRun json = RunCli(TableOptions(names) << QStringLiteral("--json") << jsonPath);

    // Both forms end with 2 for the database error.
    QCOMPARE(text.ExitCode, 2);
    QCOMPARE(json.ExitCode, 2);
    TGeneratorValues expected = TFixtureSchema::StandardGeneratorsUpTo(-1);
    const QStringList rows = TableRows(text.Out, targets.size());
    for (qsizetype position = 0; position < targets.size(); ++position) {
        const qint64 maximum = TFixtureSchema::StandardMaximum(targets[position]);
        // Maximum, before, after and outcome.
        QString ending = QStringLiteral(" — — — non eseguito");
        if (position < committed) {
            expected[targets[position]] = maximum;
            // A reset row shows the maximum, before 7 and after the maximum, as in " 403 7 403
            // reimpostato" for Contabilità.
            ending = QStringLiteral(" %1 7 %1 reimpostato").arg(maximum);
        } else if (position == committed) {
            // The failing row shows only its before value.
            ending = QStringLiteral(" — 7 — errore");
        }
        QVERIFY2(rows.value(position).endsWith(ending), qPrintable(text.Out));
    }
    QCOMPARE(TDatabaseChecker(textPath).GeneratorValues(), expected);
    QCOMPARE(TDatabaseChecker(jsonPath).GeneratorValues(), expected);
    // The text ends with the error prefixed by the caption, its continuation lines indented by
    // eight blanks.
    QVERIFY2(text.Out.endsWith(
                 QStringLiteral("Errore: Note: ") +
                 QString(TableUnknown).replace(QLatin1Char('\n'), QStringLiteral("\n        ")) +
                 QLatin1Char('\n')),
             qPrintable(text.Out));

    const QJsonObject database =
        QJsonDocument::fromJson(json.Out.toUtf8())[QLatin1String("databases")][0].toObject();
    QCOMPARE(database[QLatin1String("error")].toString(), QStringLiteral("Note: ") + TableUnknown);
    const QJsonArray reported = database[QLatin1String("targets")].toArray();
    QCOMPARE(reported.size(), targets.size());
    for (qsizetype position = 0; position < targets.size(); ++position) {
        const QJsonObject target = reported[position].toObject();
        QCOMPARE(target[QLatin1String("caption")].toString(),
                 GeneratorTargets[targets[position]].Caption);
        QCOMPARE(target[QLatin1String("increment")].toInteger(), 1);
        // A target is reached when the run read its value: every committed one and the one that
        // failed.
        const bool reached = position <= committed;
        // toInteger(-1) turns a null or missing before into -1.
        QCOMPARE(target[QLatin1String("before")].toInteger(-1),
                 reached ? TFixtureSchema::GeneratorStart : -1);
        // maximum and after hold a number only for targets that were reset; the failing target and
        // those not run have null.
        const QJsonValue written =
            position < committed ? QJsonValue(TFixtureSchema::StandardMaximum(targets[position]))
                                 : QJsonValue(QJsonValue::Null);
        QCOMPARE(target[QLatin1String("maximum")], written);
        QCOMPARE(target[QLatin1String("after")], written);
        QCOMPARE(target[QLatin1String("outcome")].toString(),
                 position < committed    ? QStringLiteral("reset")
                 : position == committed ? QStringLiteral("error")
                                         : QStringLiteral("not_run"));
        // Only the failing target carries the error, and it has no caption prefix, unlike the
        // database's error.
        QCOMPARE(target[QLatin1String("error")],
                 position == committed ? QJsonValue(TableUnknown) : QJsonValue(QJsonValue::Null));
    }
}

QTEST_GUILESS_MAIN(TestCliReset)
#include "tst_cli_reset.moc"
