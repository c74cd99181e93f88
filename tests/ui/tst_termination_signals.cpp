#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "ResetTestSupport.h"
#include "TerminationSignals.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

// The signals that end the program reach the program, not the embedded
// engine: once its client has installed handlers of its own, a signal that
// reached them would shut the engine down, and every later reset would fail
// with "connection shutdown".
class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void engineKeepsWorking_data();
    void engineKeepsWorking();
};

void TestTerminationSignals::engineKeepsWorking_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestTerminationSignals::engineKeepsWorking()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clinica.fdb"));
    CreateFixtureDatabase(path, TFixtureSchema::Standard());
    TTerminationSignals terminationSignals;
    QSignalSpy received(&terminationSignals, &TTerminationSignals::Received);
    TGeneratorReset reset;
    // The first attach loads the engine.
    QCOMPARE(ErrorOf([&] { reset.ResetGenerator(path, GeneratorTargets[0].Link); }), QString());

    QCOMPARE(::kill(getpid(), signal), 0);

    // Generous for a loaded machine: the wait ends as soon as the signal comes.
    QVERIFY(received.wait(10000));
    QCOMPARE(received.constFirst().constFirst().toInt(), signal);
    QCOMPARE(ErrorOf([&] { reset.ResetGenerator(path, GeneratorTargets[1].Link); }), QString());
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(1));
}

// As in the program, the signals are blocked before any other thread exists.
// Without QtTest's own handler for fatal signals, a signal that the block
// fails to hold shows as what it does to the engine.
int main(int argc, char *argv[])
{
    BlockTerminationSignals();
    QCoreApplication application(argc, argv);
    TestTerminationSignals test;
    return QTest::qExec(&test, QCoreApplication::arguments() << QStringLiteral("-nocrashhandler"));
}

#include "tst_termination_signals.moc"
