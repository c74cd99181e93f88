#include "CliTestSupport.h"

#include <QTest>

// What the program answers before it touches any database: usage errors on
// standard error with status 64, --help and --version on standard output
// with status 0.
class TestCliCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void informationOnStandardOutput_data();
    void informationOnStandardOutput();
};

void TestCliCommandLine::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing") << QStringList() << "Manca il comando: check oppure reset.";
    QTest::newRow("unknown command")
        << QStringList{"fix", "a.fdb"}
        << "Comando sconosciuto \"fix\": i comandi sono check e reset.";
    QTest::newRow("no database") << QStringList{"check"} << "Nessun database indicato.";
    QTest::newRow("empty list on standard input")
        << QStringList{"reset", "--from", "-"} << "Nessun database indicato.";
    QTest::newRow("missing list") << QStringList{"check", "--from", "/nonexistent/list.txt"}
                                  << "Il file /nonexistent/list.txt non esiste.";
    QTest::newRow("jobs zero") << QStringList{"check", "--jobs", "0", "a.fdb"}
                               << "--jobs vuole un numero intero maggiore di zero, non \"0\".";
    QTest::newRow("jobs not a number")
        << QStringList{"check", "--jobs", "due", "a.fdb"}
        << "--jobs vuole un numero intero maggiore di zero, non \"due\".";
    QTest::newRow("jobs without value")
        << QStringList{"check", "a.fdb", "--jobs"} << "Valore mancante dopo '--jobs'.";
    QTest::newRow("table with check")
        << QStringList{"check", "--table", "note", "a.fdb"} << "--table si usa solo con reset.";
    QTest::newRow("unknown option")
        << QStringList{"check", "--all", "a.fdb"} << "Opzione sconosciuta 'all'.";
}

void TestCliCommandLine::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const TCliRun run = RunCli(arguments);

    QCOMPARE(run.ExitCode, 64);
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.Error, QStringLiteral("setgenerator-cli: %1\n"
                                       "Per le istruzioni: setgenerator-cli --help\n")
                            .arg(message));
}

void TestCliCommandLine::informationOnStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("start");

    QTest::newRow("--help") << QStringList{"--help"}
                            << QStringLiteral("Utilizzo: %1 [opzioni] check|reset DATABASE...\n"
                                              "Controlla o reimposta i generatori")
                                   .arg(CliProgram());
    QTest::newRow("-h among other arguments")
        << QStringList{"check", "-h", "a.fdb"} << QStringLiteral("Utilizzo: ");
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("setgenerator-cli " SETGEN_VERSION "\n");
}

void TestCliCommandLine::informationOnStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, start);

    const TCliRun run = RunCli(arguments);

    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Out.startsWith(start), qPrintable(run.Out));
    QCOMPARE(run.Error, QString());
}

QTEST_GUILESS_MAIN(TestCliCommandLine)
#include "tst_cli_command_line.moc"
