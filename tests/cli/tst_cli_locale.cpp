#include "CliTestSupport.h"
#include "FixtureDatabase.h"
#include "GeneratorTargets.h"
#include "TestServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// Names and logins whatever the locale: under the C locale of cron and
// "env -i", a path or a password with an accent still reaches Firebird; and
// a file name that is not UTF-8 reaches it as the very bytes it was given,
// from the command line or from a list.
class TestCliLocale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void accentsUnderAnyLocale_data();
    void accentsUnderAnyLocale();
    void nameNotUtf8_data();
    void nameNotUtf8();

private:
    TTestServer Server{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    QTemporaryDir Dir;
    QString AccentedPath;
    QString ServerDatabase;
    QByteArray NotUtf8Path;
};

namespace
{

const QString AccentedPassword = QStringLiteral("pàrola-è");

// The test's environment without any locale variable, with these added.
QProcessEnvironment LocaleEnvironment(const QStringList &variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys())
        if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") ||
            name.startsWith(QLatin1String("LC_")))
            environment.remove(name);
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    return environment;
}

// The name's bytes as a shell's printf %b reads them back: QProcess could
// pass only UTF-8 arguments.
QString PrintfEscaped(const QByteArray &bytes)
{
    QString escaped;
    for (const char byte : bytes)
        escaped +=
            QStringLiteral("\\0%1").arg(static_cast<unsigned char>(byte), 3, 8, QLatin1Char('0'));
    return escaped;
}

// setgenerator-cli started by a shell, with the name's bytes as its last
// argument.
TCliRun RunCliWithNameArgument(const QStringList &arguments, const QByteArray &name)
{
    QProcess process;
    process.setProcessEnvironment(LocaleEnvironment({}));
    process.start(QStringLiteral("/bin/sh"),
                  QStringList{QStringLiteral("-c"),
                              QStringLiteral("exec \"$@\" \"$(printf %b \"$0\")\""),
                              PrintfEscaped(name), CliProgram()} +
                      arguments);
    return FinishedRun(process);
}

// A database of the standard fixture made under a plain name, since isql-fb
// has the same trouble with other names, and then renamed.
bool CreateRenamed(const QString &plainPath, const QByteArray &path)
{
    CreateFixtureDatabase(plainPath, TFixtureSchema::Standard());
    return std::rename(QFile::encodeName(plainPath).constData(), path.constData()) == 0;
}

} // namespace

void TestCliLocale::initTestCase()
{
    QVERIFY2(Server.IsRunning(), "the test server is not running");
    QVERIFY(Dir.isValid());
    AccentedPath = Dir.filePath(QStringLiteral("dèmo clinica.fdb"));
    QVERIFY(CreateRenamed(Dir.filePath(QStringLiteral("accented.fdb")), AccentedPath.toUtf8()));
    NotUtf8Path = QFile::encodeName(Dir.path()) + "/bad\xff.fdb";
    QVERIFY(CreateRenamed(Dir.filePath(QStringLiteral("latin1.fdb")), NotUtf8Path));
    ServerDatabase = Server.NewDatabase(TFixtureSchema::Standard());
    QString grants;
    for (const TGeneratorTarget &target : GeneratorTargets)
        grants +=
            QStringLiteral("grant select on %1 to MARCO;\ngrant usage on sequence %2 to MARCO;\n")
                .arg(target.Link.TableName, target.Link.GeneratorName);
    Isql(ServerDatabase,
         QStringLiteral("create or alter user MARCO password '%1';\ncommit;\n%2commit;\n")
             .arg(AccentedPassword, grants));
}

void TestCliLocale::accentsUnderAnyLocale_data()
{
    QTest::addColumn<bool>("onServer");           // else the local file with an accent in its path
    QTest::addColumn<QStringList>("environment"); // NAME=value, beside no locale variable

    QTest::newRow("accented path, no locale variable") << false << QStringList();
    QTest::newRow("accented path, LC_ALL=C over a UTF-8 LANG")
        << false << QStringList{"LANG=C.UTF-8", "LC_ALL=C"};
    QTest::newRow("accented path, LANG names Latin-1 Italian, installed or not")
        << false << QStringList{"LANG=it_IT.ISO-8859-1"};
    QTest::newRow("accented password on a server, no locale variable")
        << true << QStringList{"ISC_USER=MARCO", "ISC_PASSWORD=" + AccentedPassword};
}

void TestCliLocale::accentsUnderAnyLocale()
{
    QFETCH(bool, onServer);
    QFETCH(QStringList, environment);
    TCliStart start;
    start.Environment = LocaleEnvironment(environment);
    const QString database = onServer ? ServerDatabase : AccentedPath;
    const TCliRun run = RunCli({QStringLiteral("check"), database}, start);
    // 1: the fixture's generators are behind, and were read.
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Out.startsWith(QStringLiteral("Database: %1\n").arg(database)),
             qPrintable(run.Out));
    QVERIFY2(!run.Out.contains(QStringLiteral("Errore")), qPrintable(run.Out));
    // Qt from 6.5 warns here when it finds a locale that is not UTF-8.
    QCOMPARE(run.Error, QString());
}

void TestCliLocale::nameNotUtf8_data()
{
    QTest::addColumn<QString>("from"); // empty: the name is an argument

    QTest::newRow("argument") << QString();
    QTest::newRow("--from FILE") << QStringLiteral("FILE");
    QTest::newRow("--from -") << QStringLiteral("-");
}

void TestCliLocale::nameNotUtf8()
{
    QFETCH(QString, from);
    const QStringList arguments{QStringLiteral("check"), QStringLiteral("--json")};
    TCliRun run;
    if (from.isEmpty()) {
        run = RunCliWithNameArgument(arguments, NotUtf8Path);
    } else {
        TCliStart start;
        start.Environment = LocaleEnvironment({});
        QByteArray list = "\n" + NotUtf8Path + "\r\n";
        const QString listPath = Dir.filePath(QStringLiteral("list"));
        if (from == QLatin1String("FILE")) {
            QFile file(listPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(list);
        } else {
            start.Input = list;
        }
        run = RunCli(arguments + QStringList{QStringLiteral("--from"),
                                             from == QLatin1String("FILE") ? listPath : from},
                     start);
    }
    QCOMPARE(run.ExitCode, 2);
    // Firebird passes every name through UTF-8, and cannot open this one.
    // Had the program sent other bytes, the client would say that no such
    // file exists, or would open another file.
    QCOMPARE(PythonJson(run.Out, QStringLiteral("d = document['databases'][0]\n"
                                                "print(d['database'])\n"
                                                "print('Cannot transliterate' in d['error'])\n"
                                                "print('non sono in UTF-8' in d['error'])")),
             (QStringList{Dir.filePath(QStringLiteral("bad\uFFFD.fdb")), QStringLiteral("True"),
                          QStringLiteral("True")}));
}

QTEST_GUILESS_MAIN(TestCliLocale)
#include "tst_cli_locale.moc"
