#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "ResetTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

namespace
{

// A socket on 127.0.0.1 that listens and never accepts: the kernel completes
// each connection, and nothing ever answers on it.
class TSilentListener
{
public:
    TSilentListener() : Socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto *generic = reinterpret_cast<sockaddr *>(&address);
        if (::bind(Socket, generic, length) == 0 && ::listen(Socket, 8) == 0 &&
            ::getsockname(Socket, generic, &length) == 0)
            Port = ntohs(address.sin_port);
    }
    ~TSilentListener() { ::close(Socket); }
    TSilentListener(const TSilentListener &) = delete;
    TSilentListener &operator=(const TSilentListener &) = delete;

    int Port = 0;

private:
    int Socket;
};

} // namespace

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
