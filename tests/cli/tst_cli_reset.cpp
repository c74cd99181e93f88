#include "CliTestSupport.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The reset of one target by name, and a full run that stops at its first
// error as the window's "Avvia Tutti" does.
class TestCliReset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tableOption_data();
    void tableOption();
    void fullRunStopsAtFirstError();

private:
    QString NewDatabase(const TFixtureSchema &schema);

    std::unique_ptr<QTemporaryDir> Dir;
};

using TGeneratorValues = std::array<qint64, GeneratorTargetCount>;

void TestCliReset::init()
{
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
}

QString TestCliReset::NewDatabase(const TFixtureSchema &schema)
{
    QString path = Dir->filePath(QStringLiteral("clinica.fdb"));
    CreateFixtureDatabase(path, schema);
    return path;
}

void TestCliReset::tableOption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index"); // -1: no such target

    QTest::newRow("caption") << "Contabilità" << 3;
    QTest::newRow("table name") << "contab" << 3;
    QTest::newRow("table name in capitals") << "CONTAB" << 3;
    QTest::newRow("caption in capitals, accent too") << "CONTABILITÀ" << 3;
    QTest::newRow("caption in lower case") << "contabilità" << 3;
    QTest::newRow("unknown name") << "fatture" << -1;
}

void TestCliReset::tableOption()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    const QString path = NewDatabase(TFixtureSchema::Standard());

    const TCliRun run = RunCli({QStringLiteral("reset"), QStringLiteral("--table"), name, path});

    TGeneratorValues expected = TFixtureSchema::StandardGeneratorsUpTo(-1);
    if (index < 0) {
        QCOMPARE(run.ExitCode, 64);
        QCOMPARE(run.Out, QString());
        QCOMPARE(run.Error,
                 QStringLiteral("setgenerator-cli: Tabella sconosciuta \"%1\"; le tabelle sono: "
                                "Anagrafica (ANAGRAFICA), Clinica (clinica), SClinica "
                                "(sclinica), Contabilità (contab), Note (note), Immagini "
                                "(immagini), Documenti (documenti).\n"
                                "Per le istruzioni: setgenerator-cli --help\n")
                     .arg(name));
    } else {
        QCOMPARE(run.ExitCode, 0);
        const QStringList lines = run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4); // the database, the headings, one row, the outcome
        QVERIFY2(lines[2].startsWith(GeneratorTargets[index].Caption), qPrintable(run.Out));
        expected[index] = TFixtureSchema::StandardMaximum(index);
    }
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(), expected);
}

void TestCliReset::fullRunStopsAtFirstError()
{
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[4].Present = false;
    const QString path = NewDatabase(schema);

    const TCliRun run = RunCli({QStringLiteral("reset"), path});

    QCOMPARE(run.ExitCode, 2);
    const TGeneratorValues expected = TFixtureSchema::StandardGeneratorsUpTo(3);
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(), expected);
    // The report's values after the run say the same.
    const QStringList lines = run.Out.split(QLatin1Char('\n'));
    for (int index = 0; index < GeneratorTargetCount; ++index)
        QCOMPARE(lines[2 + index].section(QLatin1Char(' '), -1), QString::number(expected[index]));
    QVERIFY2(run.Out.endsWith(QStringLiteral("Errore: Dynamic SQL Error\n"
                                             "        -SQL error code = -204\n"
                                             "        -Table unknown\n"
                                             "        -NOTE\n"
                                             "        -At line 1, column 26\n")),
             qPrintable(run.Out));
}

QTEST_GUILESS_MAIN(TestCliReset)
#include "tst_cli_reset.moc"
