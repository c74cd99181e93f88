/*
 * Checks the program's two report forms and what it does when standard output cannot take the
 * report. The text test compares the whole table for a fresh fixture. The JSON test pushes keys
 * and generators past what a double holds exactly and compares every number with what isql reads
 * before and after a reset. The last test breaks descriptor 1 in several ways for the started
 * program and expects status 74, a message naming the cause, and the database work done all the
 * same.
 */
#include "CliTestSupport.h"
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// The ways descriptor 1 is broken before the program runs. It is declared as a metatype so it can
// be a column of test data.
enum class TStandardOutput { FullDisk, Closed, ReadOnly, PipeWithoutReader, AllClosed };
Q_DECLARE_METATYPE(TStandardOutput)

// The two forms of the report: the text table exactly as a person reads it,
// and the JSON document as a program reads it, with exact integers; and a
// report that cannot be written, which must never pass for a success.
class TestCliOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textTable_data();
    void textTable();
    void jsonAgreesWithIsql();
    void unwritableOutput_data();
    void unwritableOutput();

private:
    // Holds the databases of textTable and jsonAgreesWithIsql; unwritableOutput makes its own
    // folder.
    QTemporaryDir Dir;
};

namespace
{

// What isql reads for each target: "generator value increment maximum".
QStringList IsqlTargets(const QString &path)
{
    QStringList rows;
    for (const TGeneratorTarget &target : GeneratorTargets) {
        // gen_id with a step of 0 reads the generator without moving it. The increment is looked
        // up by the upper-case name, and the maximum key is cast to bigint so that a numeric(18,2)
        // key prints without decimals.
        const QStringList values = Isql(
            path, QStringLiteral("select gen_id(%1, 0), (select rdb$generator_increment from "
                                 "rdb$generators where rdb$generator_name = '%2'), "
                                 "(select cast(max(%3) as bigint) from %4) from rdb$database;\n")
                      .arg(target.Link.GeneratorName, target.Link.GeneratorName.toUpper(),
                           target.Link.KeyColumn, target.Link.TableName));
        // Each row is the generator name followed by the three values, joined with single blanks,
        // which is the layout that Field reads back.
        rows << target.Link.GeneratorName + QLatin1Char(' ') + values.join(QLatin1Char(' '));
    }
    return rows;
}

QString Field(const QString &row, int field)
{
    // Returns the blank-separated word at position field, counting from 0. In an IsqlTargets row
    // that is 0 for the name, 1 for the value, 2 for the increment and 3 for the maximum; a
    // missing field gives an empty string.
    return row.section(QLatin1Char(' '), field, field);
}

} // namespace

void TestCliOutput::initTestCase()
{
    QVERIFY(Dir.isValid());
}

void TestCliOutput::textTable_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    // A fresh fixture has every generator at 7 with increment 1, below its table's maximum key, so
    // every row has the status indietro.
    QTest::newRow("check") << "check"
                           << "Database: %1\n"
                              "Tabella      Nome tabella  Chiave          Generatore      Valore  "
                              "Incremento  Massimo  Stato\n"
                              "Anagrafica   ANAGRAFICA    CODICE_CLIENTE  cod_an_gen           7   "
                              "        1      100  indietro\n"
                              "Clinica      clinica       autoid          cod_clin_gen         7   "
                              "        1      201  indietro\n"
                              "SClinica     sclinica      simb_id         SIMB_ID_GEN          7   "
                              "        1      302  indietro\n"
                              "Contabilità  contab        autoid          cod_contab_gen       7   "
                              "        1      403  indietro\n"
                              "Note         note          id_note         cod_id_note          7   "
                              "        1      504  indietro\n"
                              "Immagini     immagini      autoid          img_id_gen           7   "
                              "        1      605  indietro\n"
                              "Documenti    documenti     iddoc           doc_id_gen           7   "
                              "        1      706  indietro\n";
    // Reset moves each generator from 7 to its table's maximum and ends with the success line.
    QTest::newRow("reset") << "reset"
                           << "Database: %1\n"
                              "Tabella      Nome tabella  Chiave          Generatore      "
                              "Incremento  Massimo  Prima  Dopo  Esito\n"
                              "Anagrafica   ANAGRAFICA    CODICE_CLIENTE  cod_an_gen               "
                              "1      100      7   100  reimpostato\n"
                              "Clinica      clinica       autoid          cod_clin_gen             "
                              "1      201      7   201  reimpostato\n"
                              "SClinica     sclinica      simb_id         SIMB_ID_GEN              "
                              "1      302      7   302  reimpostato\n"
                              "Contabilità  contab        autoid          cod_contab_gen           "
                              "1      403      7   403  reimpostato\n"
                              "Note         note          id_note         cod_id_note              "
                              "1      504      7   504  reimpostato\n"
                              "Immagini     immagini      autoid          img_id_gen               "
                              "1      605      7   605  reimpostato\n"
                              "Documenti    documenti     iddoc           doc_id_gen               "
                              "1      706      7   706  reimpostato\n"
                              "Operazione effettuata con successo\n";
}

void TestCliOutput::textTable()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    // Each row gets its own database, so the reset row never sees what the check row left.
    const QString path = Dir.filePath(command + QStringLiteral(".fdb"));
    CreateFixtureDatabase(path, TFixtureSchema::Standard());

    const TCliRun run = RunCli({command, path});

    // The whole table is compared, blanks and column widths included, after %1 is filled with the
    // path.
    QCOMPARE(run.Out, expected.arg(path));
}

// Keys and generators beyond 2^53, where a double would round them, and at
// the ends of the 64-bit range; a file name that JSON must escape.
void TestCliOutput::jsonAgreesWithIsql()
{
    TFixtureSchema schema = TFixtureSchema::Standard();
    // 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992, so only exact
    // integer handling keeps it.
    schema.Tables[0].KeyType = QStringLiteral("bigint");
    schema.Tables[0].Keys = {QStringLiteral("9007199254740993"), QStringLiteral("1")};
    // A numeric(18,2) key whose maximum, 9007199254740995.00, must be written to the generator as
    // the integer 9007199254740995.
    schema.Tables[1].KeyType = QStringLiteral("numeric(18,2)");
    schema.Tables[1].Keys = {QStringLiteral("9007199254740995.00"), QStringLiteral("1")};
    // The quote and the backslash in the name must be escaped in JSON and come back unchanged.
    const QString path = Dir.filePath(QStringLiteral("clinica \"json\" \\ prova.fdb"));
    CreateFixtureDatabase(path, schema);
    // One generator is set to the largest 64-bit value and another to one above the smallest, so
    // both ends of the range pass through the report.
    Isql(path, QStringLiteral("set generator SIMB_ID_GEN to 9223372036854775807;\n"
                              "set generator cod_contab_gen to -9223372036854775807;\n"
                              "commit;\n"));
    const QStringList before = IsqlTargets(path);

    // Status 1 because at least one generator is behind its maximum.
    const TCliRun check = RunCli({QStringLiteral("check"), QStringLiteral("--json"), path});
    QCOMPARE(check.ExitCode, 1);
    // Python reads the JSON here, and its integers are exact at any size, so a rounded number in
    // the report would show up as a mismatch.
    const QStringList checked = PythonJson(
        check.Out, QStringLiteral("database = document['databases'][0]\n"
                                  "print(database['database'])\n"
                                  "for t in database['targets']:\n"
                                  "    print(t['generator'], t['value'], t['increment'], "
                                  "t['maximum'], t['status'])\n"));
    QCOMPARE(checked.value(0), path);
    for (int index = 0; index < GeneratorTargetCount; ++index) {
        const qint64 value = Field(before[index], 1).toLongLong();
        const qint64 maximum = Field(before[index], 3).toLongLong();
        // The expected status comes from isql's numbers. For example, SIMB_ID_GEN at
        // 9223372036854775807 is above its maximum and so ahead, while cod_contab_gen at
        // -9223372036854775807 is behind.
        const QString status = value < maximum    ? QStringLiteral("behind")
                               : value == maximum ? QStringLiteral("aligned")
                                                  : QStringLiteral("ahead");
        // The report row must equal the isql row with the status appended, so every integer has to
        // match digit for digit.
        QCOMPARE(checked.value(index + 1), before[index] + QLatin1Char(' ') + status);
    }

    // Reset moves every generator, including the one that was ahead, and ends with 0.
    const TCliRun reset = RunCli({QStringLiteral("reset"), QStringLiteral("--json"), path});
    QCOMPARE(reset.ExitCode, 0);
    const QStringList after = IsqlTargets(path);
    const QStringList resetRows =
        PythonJson(reset.Out, QStringLiteral("print(document['interrupted'])\n"
                                             "for t in document['databases'][0]['targets']:\n"
                                             "    print(t['generator'], t['before'], t['after'], "
                                             "t['increment'], t['maximum'], t['error'])\n"));
    QCOMPARE(resetRows.size(), 1 + GeneratorTargetCount);
    // Python prints the JSON false of interrupted as False and a null error as None.
    QCOMPARE(resetRows[0], "False");
    for (int index = 0; index < GeneratorTargetCount; ++index) {
        // Each generator now holds the maximum that isql read before the reset.
        QCOMPARE(Field(after[index], 1), Field(before[index], 3));
        QCOMPARE(
            resetRows[1 + index],
            QStringList({Field(before[index], 0), Field(before[index], 1), Field(after[index], 1),
                         Field(before[index], 2), Field(before[index], 3), QStringLiteral("None")})
                .join(QLatin1Char(' ')));
    }
    // The exact large keys were written, not values rounded through a double.
    QCOMPARE(Field(after[0], 1), "9007199254740993");
    QCOMPARE(Field(after[1], 1), "9007199254740995");
}

void TestCliOutput::unwritableOutput_data()
{
    QTest::addColumn<QStringList>("arguments"); // the database's path follows them
    QTest::addColumn<TStandardOutput>("output");
    QTest::addColumn<QString>("reason"); // empty: standard error is closed too

    const QString fullDisk = QStringLiteral("spazio esaurito sul dispositivo");
    // A full disk is tried with both forms and with --help, whose text must fail the same way.
    QTest::newRow("reset, text, full disk")
        << QStringList{"reset"} << TStandardOutput::FullDisk << fullDisk;
    QTest::newRow("reset, JSON, full disk")
        << QStringList{"reset", "--json"} << TStandardOutput::FullDisk << fullDisk;
    QTest::newRow("check, text, closed") << QStringList{"check"} << TStandardOutput::Closed
                                         << "lo standard output era chiuso all'avvio";
    QTest::newRow("check, JSON, a pipe whose reader has gone")
        << QStringList{"check", "--json"} << TStandardOutput::PipeWithoutReader
        << "il programma che leggeva ha chiuso la pipe";
    // Descriptor 1 is open but only for reading, so the first write fails.
    QTest::newRow("reset, text, open for reading only")
        << QStringList{"reset"} << TStandardOutput::ReadOnly
        << "lo standard output non è aperto in scrittura";
    // The first file the program opened would take descriptor 1, and the
    // report would land in it.
    QTest::newRow("reset, standard input, output and error closed")
        << QStringList{"reset"} << TStandardOutput::AllClosed << QString();
    QTest::newRow("--help, full disk")
        << QStringList{"--help"} << TStandardOutput::FullDisk << fullDisk;
}

// The work is done all the same; the status and the message say that its
// report is missing.
void TestCliOutput::unwritableOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(TStandardOutput, output);
    QFETCH(QString, reason);
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clinica.fdb"));
    CreateFixtureDatabase(path, TFixtureSchema::Standard());
    // FIREBIRD_LOCK puts the lock files in this folder, so the end of the test can search them for
    // a stray report.
    const QString lockFolder = dir.filePath(QStringLiteral("lock"));
    QVERIFY(QDir().mkpath(lockFolder));
    // The read end is closed at once, so a write to the other end finds no reader.
    std::array<int, 2> pipe{-1, -1};
    QCOMPARE(::pipe(pipe.data()), 0);
    ::close(pipe[0]);

    TCliStart start;
    start.Environment.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
    // Handed to RunCli as start.InChild, with its own copies of the row's case and of the pipe's
    // write end. It rearranges descriptors 0 to 2 as the row asks.
    start.InChild = [output, pipeInput = pipe[1]] {
        // dup2 moves the descriptor onto 1 and the original is then closed, so only descriptor 1
        // refers to the file.
        const auto replaceOutput = [](int descriptor) {
            ::dup2(descriptor, STDOUT_FILENO);
            ::close(descriptor);
        };
        switch (output) {
        case TStandardOutput::FullDisk:
            // Every write to /dev/full fails for lack of space on the device.
            replaceOutput(::open("/dev/full", O_WRONLY));
            break;
        case TStandardOutput::ReadOnly:
            replaceOutput(::open("/dev/null", O_RDONLY));
            break;
        case TStandardOutput::PipeWithoutReader:
            replaceOutput(pipeInput);
            break;
        // Closing all three leaves the lowest descriptors free for the first files the program
        // opens, and leaves no standard error to report on.
        case TStandardOutput::AllClosed:
            ::close(STDIN_FILENO);
            ::close(STDERR_FILENO);
            [[fallthrough]];
        case TStandardOutput::Closed:
            ::close(STDOUT_FILENO);
        }
    };
    const TCliRun run = RunCli(arguments + QStringList{path}, start);
    ::close(pipe[1]);

    // Every row expects 74, even though the database work itself succeeds.
    QCOMPARE(run.ExitCode, 74);
    // With standard error closed nothing can be reported; otherwise exactly one line names the
    // reason.
    QCOMPARE(run.Error,
             reason.isEmpty()
                 ? QString()
                 : QStringLiteral("setgenerator-cli: scrittura sullo standard output non "
                                  "riuscita: %1.\n")
                       .arg(reason));
    const bool reset = arguments.first() == QLatin1String("reset");
    // The work happened despite the lost report: reset moved all generators, and check left them
    // at their starting values.
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(reset ? GeneratorTargetCount - 1 : -1));
    // No lock file may hold the report, as it would if a file had taken descriptor 1.
    for (QDirIterator files(lockFolder, QDir::Files); files.hasNext();) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("Database: "), qPrintable(file.fileName()));
    }
}

QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_cli_output.moc"
