/*
 * Checks what the command-line program does with its arguments, its standard input and its login
 * settings before it opens any database. Each `_data` function pairs an argument list, and
 * sometimes a prepared standard input, a password file and environment variables, with the exact
 * text expected. Each test runs the program through `RunCli` and checks exit status, standard
 * output and standard error. Every usage error goes through `CompareUsageError`, which fixes one
 * format for all of them. The last test writes one database list in four encodings and expects the
 * same three names back from the JSON output.
 */
#include "CliTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The three kinds of broken standard input the program is given; `Q_DECLARE_METATYPE` below lets
// the enum be a `QTest` data column.
enum class TStandardInput { Closed, Folder, WriteOnly };
Q_DECLARE_METATYPE(TStandardInput)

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
    void unreadableStandardInput_data();
    void unreadableStandardInput();
    void halfOrUnsafeLogin_data();
    void halfOrUnsafeLogin();
    void listsAsEditorsSaveThem_data();
    void listsAsEditorsSaveThem();
};

namespace
{

// Holds every usage error to one shape: status 64, nothing on standard output, and on standard
// error the prefixed message followed by a line pointing to `--help`. `message` is spliced in with
// `%1`, so the comparison is on whole text, trailing newline included.
void CompareUsageError(const TCliRun &run, const QString &message)
{
    QCOMPARE(run.ExitCode, 64);
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.Error, QStringLiteral("setgenerator-cli: %1\n"
                                       "Per le istruzioni: setgenerator-cli --help\n")
                            .arg(message));
}

} // namespace

void TestCliCommandLine::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // With no arguments at all, the first thing reported is the missing command, not the missing
    // database.
    QTest::newRow("nothing") << QStringList() << "Manca il comando: links, check oppure reset.";
    QTest::newRow("unknown command")
        << QStringList{"fix", "a.fdb"}
        << "Comando sconosciuto \"fix\": i comandi sono links, check e reset.";
    QTest::newRow("no database") << QStringList{"check"} << "Nessun database indicato.";
    // An empty list read with `--from -` must count as naming no database, the same message as
    // giving none on the command line.
    QTest::newRow("empty list on standard input")
        << QStringList{"reset", "--from", "-"} << "Nessun database indicato.";
    // A `--from` file that does not exist is a usage error that names the path as given.
    QTest::newRow("missing list") << QStringList{"check", "--from", "/nonexistent/list.txt"}
                                  << "Il file /nonexistent/list.txt non esiste.";
    QTest::newRow("jobs zero") << QStringList{"check", "--jobs", "0", "a.fdb"}
                               << "--jobs vuole un numero intero maggiore di zero, non \"0\".";
    // The value does not fit in 32 bits. The message must echo the text as typed, so the parser
    // may not wrap it into some other number before rejecting it.
    QTest::newRow("jobs negative, beyond 32 bits")
        << QStringList{"check", "--jobs", "-99999999999", "a.fdb"}
        << "--jobs vuole un numero intero maggiore di zero, non \"-99999999999\".";
    QTest::newRow("jobs not a number")
        << QStringList{"check", "--jobs", "due", "a.fdb"}
        << "--jobs vuole un numero intero maggiore di zero, non \"due\".";
    // `--jobs` is placed last, after the database, so there is no following argument to take as
    // its value.
    QTest::newRow("jobs without value")
        << QStringList{"check", "a.fdb", "--jobs"} << "Valore mancante dopo '--jobs'.";
    QTest::newRow("table with check")
        << QStringList{"check", "--table", "note", "a.fdb"} << "--table si usa solo con reset.";
    QTest::newRow("unknown option")
        << QStringList{"check", "--every", "a.fdb"} << "Opzione sconosciuta 'every'.";
}

// Runs the row's arguments with no other preparation and expects the usage-error shape with the
// row's message.
void TestCliCommandLine::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    CompareUsageError(RunCli(arguments), message);
}

// `start` is only a prefix of the expected output, so the help text can grow without breaking
// these rows.
void TestCliCommandLine::informationOnStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("start");

    // The usage line embeds `CliProgram()`, while usage errors use the fixed program name.
    QTest::newRow("--help") << QStringList{"--help"}
                            << QStringLiteral(
                                   "Utilizzo: %1 [opzioni] links|check|reset DATABASE...\n"
                                   "Controlla o reimposta i generatori")
                                   .arg(CliProgram());
    // A help switch wins even when a command and a database are also given: status 0 and no error,
    // instead of running `check`.
    QTest::newRow("-h among other arguments")
        << QStringList{"check", "-h", "a.fdb"} << QStringLiteral("Utilizzo: ");
    QTest::newRow("-? as on Windows") << QStringList{"-?"} << QStringLiteral("Utilizzo: ");
    QTest::newRow("/? as on Windows") << QStringList{"/?"} << QStringLiteral("Utilizzo: ");
    // `SETGEN_VERSION` is joined to the literal at compile time; the expected text ends with a
    // newline, so nothing may follow the version on that line.
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("setgenerator-cli " SETGEN_VERSION "\n");
}

void TestCliCommandLine::informationOnStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, start);

    const TCliRun run = RunCli(arguments);

    QCOMPARE(run.ExitCode, 0);
    // On failure the whole output is printed, so a wrong help text can be read from the test log.
    QVERIFY2(run.Out.startsWith(start), qPrintable(run.Out));
    QCOMPARE(run.Error, QString());
}

void TestCliCommandLine::unreadableStandardInput_data()
{
    QTest::addColumn<TStandardInput>("input");
    QTest::addColumn<QString>("message");

    // Read as it is, it would be an empty list.
    QTest::newRow("closed") << TStandardInput::Closed
                            << "Lo standard input è chiuso: non c'è un elenco di database da "
                               "leggere con --from -.";
    // A directory and a write-only descriptor both fail on reading and share one message, which
    // differs from the closed case.
    const QString unreadable = QStringLiteral(
        "Impossibile leggere l'elenco dei database dallo standard input (--from -).");
    QTest::newRow("a folder") << TStandardInput::Folder << unreadable;
    QTest::newRow("open for writing only") << TStandardInput::WriteOnly << unreadable;
}

void TestCliCommandLine::unreadableStandardInput()
{
    QFETCH(TStandardInput, input);
    QFETCH(QString, message);
    TCliStart start;
    // Captures `input` by value. `Closed` leaves descriptor 0 closed; the other two reopen
    // descriptor 0 on the root directory or on `/dev/null` for writing only.
    start.InChild = [input] {
        ::close(STDIN_FILENO);
        // open() takes the lowest free descriptor: standard input's.
        if (input == TStandardInput::Folder)
            ::open("/", O_RDONLY | O_DIRECTORY);
        else if (input == TStandardInput::WriteOnly)
            ::open("/dev/null", O_WRONLY);
    };

    // `reset --from -` is the only way the program reads standard input here, so each broken input
    // must end as a usage error.
    CompareUsageError(
        RunCli({QStringLiteral("reset"), QStringLiteral("--from"), QStringLiteral("-")}, start),
        message);
}

// `FILE` in `options` and in `message` is replaced by the real temporary path before the run.
// `passwordFileMode` holds octal permission bits, for example 0640 for group-readable and 0604 for
// readable by others.
void TestCliCommandLine::halfOrUnsafeLogin_data()
{
    QTest::addColumn<QStringList>("options");     // FILE stands for the password file's path
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QByteArray>("passwordFile");
    QTest::addColumn<int>("passwordFileMode");
    QTest::addColumn<QString>("message");

    const QString readableByOthers = QStringLiteral(
        "Il file FILE con la password è leggibile dal gruppo o da altri utenti: renderlo "
        "leggibile solo al proprietario, con chmod 600 FILE.");
    QTest::newRow("password file readable by the group")
        << QStringList{"--user", "sysdba", "--password-file", "FILE"} << QStringList()
        << QByteArray("segreta\n") << 0640 << readableByOthers;
    QTest::newRow("password file readable by all")
        << QStringList{"--user", "sysdba", "--password-file", "FILE"} << QStringList()
        << QByteArray("segreta\n") << 0604 << readableByOthers;
    // The path given does not exist, so the file written by the test and its mode play no part in
    // this row.
    QTest::newRow("no password file")
        << QStringList{"--user", "sysdba", "--password-file", "/nonexistent/password"}
        << QStringList() << QByteArray() << 0600 << "Il file /nonexistent/password non esiste.";
    // The first line is empty and the password is on the second, so the program is expected to
    // read the password only from the first line.
    QTest::newRow("password on the second line")
        << QStringList{"--user", "sysdba", "--password-file", "FILE"} << QStringList()
        << QByteArray("\nsegreta\n") << 0600
        << "La prima riga del file FILE è vuota: deve contenere la password.";
    QTest::newRow("--user without a password")
        << QStringList{"--user", "mario"} << QStringList() << QByteArray() << 0600
        << "Manca la password per l'utente mario (da --user): indicarla con --password-file o "
           "con la variabile ISC_PASSWORD.";
    QTest::newRow("ISC_USER without a password")
        << QStringList() << QStringList{"ISC_USER=mario"} << QByteArray() << 0600
        << "Manca la password per l'utente mario (dalla variabile ISC_USER): indicarla con "
           "--password-file o con la variabile ISC_PASSWORD.";
    QTest::newRow("ISC_PASSWORD without a user")
        << QStringList() << QStringList{"ISC_PASSWORD=segreta"} << QByteArray() << 0600
        << "C'è la password (dalla variabile ISC_PASSWORD) ma manca il nome utente: indicarlo "
           "con --user o con la variabile ISC_USER.";
    QTest::newRow("--password-file without a user")
        << QStringList{"--password-file", "FILE"} << QStringList() << QByteArray("segreta\n")
        << 0600
        << "C'è la password (da --password-file) ma manca il nome utente: indicarlo con --user "
           "o con la variabile ISC_USER.";
    // An empty `--user` value is rejected as such, before any check of the password.
    QTest::newRow("empty --user") << QStringList{"--user", "", "--password-file", "FILE"}
                                  << QStringList() << QByteArray("segreta\n") << 0600
                                  << "--user vuole un nome utente.";
}

// The password itself never appears in a message.
void TestCliCommandLine::halfOrUnsafeLogin()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, passwordFile);
    QFETCH(int, passwordFileMode);
    QFETCH(QString, message);
    // The temporary directory and the password file in it are removed when `dir` goes out of
    // scope. A file is written for every row, even those whose options never name it.
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("password"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(passwordFile);
    file.close();
    // `chmod` sets the exact bits after the file is written, because the mode at creation depends
    // on the process umask.
    QCOMPARE(::chmod(qPrintable(path), static_cast<mode_t>(passwordFileMode)), 0);
    // `start` carries the row's `NAME=value` pairs; rows with an empty list run with none of the
    // login variables set by the row.
    const TCliStart start = StartWithLoginVariables(environment);
    options.replaceInStrings(QStringLiteral("FILE"), path);

    // `+` binds tighter than `<<`, so the arguments are `check`, the row's options, then `a.fdb`.
    // The message is copied before its `FILE` is replaced with the path.
    CompareUsageError(RunCli(QStringList{QStringLiteral("check")} + options << "a.fdb", start),
                      QString(message).replace(QStringLiteral("FILE"), path));
}


// The names mix CRLF line ends, leading blanks, an empty line, a quoted path with spaces and a
// non-ASCII letter, as hand-edited lists have.
void TestCliCommandLine::listsAsEditorsSaveThem_data()
{
    QTest::addColumn<QByteArray>("list");

    const QString names = QStringLiteral("/nessuna/cartella/uno.fdb\r\n"
                                         "  /nessuna/cartella/perché.fdb\r\n\r\n"
                                         "\"/nessuna/cartella/tre con spazi.fdb\"\r\n");
    // Byte-order marks: FF FE opens little-endian UTF-16 and FE FF big-endian.
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    // Every character here is a single UTF-16 code unit, so each `QChar` becomes two bytes in the
    // right order. For example, é (U+00E9) becomes E9 00 in the little-endian list and 00 E9 in
    // the big-endian one.
    for (const QChar character : names) {
        const char16_t unit = character.unicode();
        const auto low = static_cast<char>(unit & 0xFFU);
        const auto high = static_cast<char>(unit >> 8U);
        utf16le.append(low).append(high);
        utf16be.append(high).append(low);
    }
    QTest::newRow("UTF-8") << names.toUtf8();
    // EF BB BF is the UTF-8 byte-order mark, which the list reader must skip rather than keep as
    // part of the first name.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + names.toUtf8();
    QTest::newRow("UTF-16 LE with BOM, as Notepad's Unicode") << utf16le;
    QTest::newRow("UTF-16 BE with BOM") << utf16be;
}

// Every line names one database, without the blanks and the quotes of
// Explorer's "Copy as path" around it, whichever encoding Windows' editors
// saved it in.
void TestCliCommandLine::listsAsEditorsSaveThem()
{
    QFETCH(QByteArray, list);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("elenco.txt")));
    // Comparing the written count with the size makes a short write fail here, instead of showing
    // up later as a wrong list.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(list) == list.size());
    file.close();

    const TCliRun run = RunCli({QStringLiteral("links"), QStringLiteral("--json"),
                                QStringLiteral("--from"), file.fileName()});

    // The listed files are not expected to exist, so the run ends with status 2. The JSON still
    // names every database it tried, and only those names are compared, in list order.
    QCOMPARE(run.ExitCode, 2);
    QCOMPARE(PythonJson(run.Out, QStringLiteral("for d in document['databases']:\n"
                                                "    print(d['database'])")),
             (QStringList{"/nessuna/cartella/uno.fdb", "/nessuna/cartella/perché.fdb",
                          "/nessuna/cartella/tre con spazi.fdb"}));
}

// `QTEST_GUILESS_MAIN` runs the tests without a GUI application. The `.moc` include is needed
// because the `Q_OBJECT` class is declared in this `.cpp` file.
QTEST_GUILESS_MAIN(TestCliCommandLine)
#include "tst_cli_command_line.moc"
