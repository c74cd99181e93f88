#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "ResetTestSupport.h"
#include "SilentListener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>


// Resets through private loopback servers that the test suite starts: one
// knows SYSDBA by the program's password, the other by a different one.
class TestGeneratorResetServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fullRunThroughServer();
    void refusedLogin();
    void serverNotRunning();
    void serverThatNeverAnswers();

private:
    static QString ServerPort(const char *variable);
    QString NewDatabase(const QString &fileName);

    QTemporaryDir Dir;
    QString Port;
    QString OtherPort;
    TGeneratorReset Reset;
};

QString TestGeneratorResetServer::ServerPort(const char *variable)
{
    QFile portFile(qEnvironmentVariable(variable) + QStringLiteral("/port"));
    if (!portFile.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(portFile.readAll().trimmed());
}

void TestGeneratorResetServer::initTestCase()
{
    QVERIFY(Dir.isValid());
    Port = ServerPort("SETGEN_SERVER_DIR");
    OtherPort = ServerPort("SETGEN_OTHER_SERVER_DIR");
    QVERIFY2(!Port.isEmpty() && !OtherPort.isEmpty(), "the test servers are not running");
}

QString TestGeneratorResetServer::NewDatabase(const QString &fileName)
{
    // Built in embedded mode, then closed, so that the server can open it.
    QString path = Dir.filePath(fileName);
    CreateFixtureDatabase(path, TFixtureSchema::Standard());
    return path;
}

void TestGeneratorResetServer::fullRunThroughServer()
{
    const QString name =
        QStringLiteral("127.0.0.1/%1:%2").arg(Port, NewDatabase(QStringLiteral("server.fdb")));

    Reset.ResetAllGenerators(name);

    TDatabaseChecker checker(name);
    for (int index = 0; index < GeneratorTargetCount; ++index)
        QCOMPARE(checker.GeneratorValue(GeneratorTargets[index].GeneratorName),
                 TFixtureSchema::StandardMaximum(index));
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorResetServer::refusedLogin()
{
    const QString name =
        QStringLiteral("127.0.0.1/%1:%2").arg(OtherPort, NewDatabase(QStringLiteral("other.fdb")));

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(name, 0); }),
             "Your user name and password are not defined. Ask your database administrator to "
             "set up a Firebird login.");

    TDatabaseChecker checker(name, QStringLiteral("altrapassword"));
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_an_gen")), TFixtureSchema::GeneratorStart);
}

void TestGeneratorResetServer::serverNotRunning()
{
    // Port 1 on loopback: nothing listens there.
    const QString path = NewDatabase(QStringLiteral("unreached.fdb"));
    const QString name = QStringLiteral("127.0.0.1/1:%1").arg(path);
    const QStringList dataBefore = TDatabaseChecker(path).TableChecksums();

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(name, 0); }),
             "Unable to complete network request to host \"127.0.0.1\".\n-Failed to establish a "
             "connection.");

    // The file itself, opened in embedded mode, shows that nothing reached it.
    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(-1));
    QCOMPARE(checker.TableChecksums(), dataBefore);
}


// The client gives up at the connect timeout, and the message says that the
// server did not answer rather than that it refused.
void TestGeneratorResetServer::serverThatNeverAnswers()
{
    const TSilentListener listener;
    QVERIFY(listener.Port != 0);
    const QString name = QStringLiteral("127.0.0.1/%1:/srv/clinica.fdb").arg(listener.Port);
    QElapsedTimer timer;
    timer.start();

    const QString error = ErrorOf([&] { Reset.ResetGenerator(name, 0); });

    QVERIFY2(timer.elapsed() < qint64{ConnectTimeoutSeconds + 3} * 1000,
             qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(error.startsWith(QStringLiteral("Il server non ha risposto entro 15 secondi.\n")),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(TestGeneratorResetServer)
#include "tst_generator_reset_server.moc"
