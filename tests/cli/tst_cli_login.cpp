/*
 * Checks how the program's "check" command gets its Firebird login, against a test server whose
 * SYSDBA password is one the program does not assume. Each data row gives command options,
 * environment variables, the bytes of a password file and the expected refusal text, or an empty
 * refusal when the login should work. login() writes that file, puts its real path in place of the
 * PASSWORD_FILE placeholder, runs the check on the database that initTestCase() created, and then
 * compares the exit code and the output.
 */
#include "CliTestSupport.h"
#include "FixtureDatabase.h"
#include "TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The login, taken as Firebird's own tools take it, against a server whose
// SYSDBA password is not the program's fixed one: a login that works, and a
// refused one that says which user was tried and where the login came from.
class TestCliLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void login_data();
    void login();

private:
    // The third argument is the SYSDBA password that the working rows log in with.
    TTestServer Server{QStringLiteral("fb3"), "SETGEN_LOGIN_SERVER_DIR",
                       QStringLiteral("altra-parola")};
    QTemporaryDir Dir;
    QString Database;
};

void TestCliLogin::initTestCase()
{
    QVERIFY2(Server.IsRunning(), "the test server is not running");
    QVERIFY(Dir.isValid());
    Database = Server.NewDatabase(TFixtureSchema::Standard());
}

void TestCliLogin::login_data()
{
    QTest::addColumn<QStringList>("options");     // PASSWORD_FILE stands for the file's path
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QByteArray>("passwordFile");
    QTest::addColumn<QString>("refusal"); // empty: the login works

    QTest::newRow("ISC_USER and ISC_PASSWORD")
        << QStringList() << QStringList{"ISC_USER=SYSDBA", "ISC_PASSWORD=altra-parola"}
        << QByteArray() << QString();
    QTest::newRow("--user and --password-file, its first line only")
        << QStringList{"--user", "sysdba", "--password-file", "PASSWORD_FILE"} << QStringList()
        << QByteArray("altra-parola\r\nnot this line\n") << QString();
    QTest::newRow("--user before ISC_USER")
        << QStringList{"--user", "sysdba"}
        << QStringList{"ISC_USER=mario", "ISC_PASSWORD=altra-parola"} << QByteArray() << QString();
    // With no option and no variable, the program uses its own login, which this server refuses.
    QTest::newRow("the program's own login")
        << QStringList() << QStringList() << QByteArray()
        << "utente sysdba (accesso predefinito del programma).";
    QTest::newRow("ISC_USER and ISC_PASSWORD, wrong password")
        << QStringList() << QStringList{"ISC_USER=SYSDBA", "ISC_PASSWORD=vobrexilt"} << QByteArray()
        << "utente SYSDBA (dalle variabili ISC_USER e ISC_PASSWORD).";
    QTest::newRow("--user and --password-file, unknown user")
        << QStringList{"--user", "mario", "--password-file", "PASSWORD_FILE"} << QStringList()
        << QByteArray("altra-parola\n") << "utente mario (da --user e --password-file).";
    QTest::newRow("--user and ISC_PASSWORD")
        << QStringList{"--user", "mario"} << QStringList{"ISC_PASSWORD=altra-parola"}
        << QByteArray() << "utente mario (da --user e dalla variabile ISC_PASSWORD).";
    QTest::newRow("ISC_USER and --password-file")
        << QStringList{"--password-file", "PASSWORD_FILE"} << QStringList{"ISC_USER=mario"}
        << QByteArray("altra-parola")
        << "utente mario (dalla variabile ISC_USER e da --password-file).";
    // As Windows' editors and cmd write the file.
    const QStringList fromFile{"--user", "sysdba", "--password-file", "PASSWORD_FILE"};
    // The length must be given, because the embedded zero bytes would end the literal early: 2 BOM
    // bytes, plus 12 characters at 2 bytes each, plus 4 bytes for CR LF, makes 30.
    QTest::newRow("--password-file in Notepad's Unicode, UTF-16 with BOM")
        << fromFile << QStringList()
        << QByteArray("\xFF\xFE"
                      "a\0l\0t\0r\0a\0-\0p\0a\0r\0o\0l\0a\0\r\0\n\0",
                      30)
        << QString();
    // The trailing blank is read as part of the password, so "altra-parola " fails and the program
    // adds a hint.
    QTest::newRow("--password-file from cmd's echo, a blank at the end")
        << fromFile << QStringList() << QByteArray("altra-parola \r\n")
        << "utente sysdba (da --user e --password-file).\n"
           "        La password letta da PASSWORD_FILE finisce con uno spazio, che conta come "
           "parte della password: se non lo è, toglierlo (il comando \"echo password > file\" di "
           "cmd lo aggiunge).";
    // The byte 0xE0 followed by CR is not valid UTF-8, so the file is reported as not UTF-8.
    QTest::newRow("--password-file in ANSI")
        << fromFile << QStringList() << QByteArray("altra-parol\xE0\r\n")
        << "utente sysdba (da --user e --password-file).\n"
           "        Il file PASSWORD_FILE non è in UTF-8: sembra nella codifica ANSI di Windows "
           "(Windows-1252), che il programma non legge. Salvarlo in UTF-8, o in Unicode (UTF-16) "
           "come lo salva il Blocco note.";
}

void TestCliLogin::login()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, passwordFile);
    QFETCH(QString, refusal);
    const QString passwordPath = Dir.filePath(QStringLiteral("password"));
    QFile file(passwordPath);
    // Truncate makes each row start from an empty file: a shorter row leaves no bytes from the
    // previous one, and rows with no file content leave it empty.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    file.write(passwordFile);
    file.close();
    const TCliStart start = StartWithLoginVariables(environment);
    // The placeholder is replaced in the options and in the refusal alike, so the expected message
    // names the same path the program was given.
    options.replaceInStrings(QStringLiteral("PASSWORD_FILE"), passwordPath);
    refusal.replace(QStringLiteral("PASSWORD_FILE"), passwordPath);

    // Since + binds tighter than <<, the database path ends up as the last argument, after the
    // options.
    const TCliRun run = RunCli(QStringList{QStringLiteral("check")} + options << Database, start);

    QCOMPARE(run.Error, QString());
    if (refusal.isEmpty()) {
        // Exit code 1 shows that the login worked, because the program could read the generators
        // and found them behind.
        QCOMPARE(run.ExitCode, 1); // the fixture's generators are behind
        return;
    }
    QCOMPARE(run.ExitCode, 2);
    QCOMPARE(run.Out, QStringLiteral("Database: %1\n"
                                     "Errore: Your user name and password are not defined. Ask "
                                     "your database administrator to set up a Firebird login.\n"
                                     "        Accesso tentato come %2\n")
                          .arg(Database, refusal));
    // The refusal must never echo the password it tried.
    QVERIFY(!run.Out.contains(QStringLiteral("altra-parola")));
}

QTEST_GUILESS_MAIN(TestCliLogin)
#include "tst_cli_login.moc"
