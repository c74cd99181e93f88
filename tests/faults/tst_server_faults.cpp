#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "OtherWriter.h"
#include "PrivateServer.h"
#include "ResetProcess.h"
#include "ResetTestSupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using TGeneratorValues = std::array<qint64, GeneratorTargetCount>;

// Faults of the server and of the database under it: each case checks the
// message the user would get, that no table's data changed, and that the
// generators the reset did not reach kept their values. The resets run in a
// runner process, so that a crash or a hang shows as a failed answer.
class TestServerFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void killedDuringFullRun();
    void shutDownThenOnline_data();
    void shutDownThenOnline();
    void heldByServerWhileNamedLocally();
    void pendingInsertCommittedDuringReset();
    void abortedWhileServerFrozen();

private:
    QString NewDatabase(const TFixtureSchema &schema, const QString &fileName);
    static bool Gfix(const QStringList &arguments, const QString &databaseName);

    QTemporaryDir Dir;
    // In a folder of the build tree, where CTest's clean-up stops it even
    // when this program dies.
    TPrivateServer Server{QStringLiteral(SETGEN_FAULTS_SERVER_DIR)};
};

namespace
{

constexpr qint64 Untouched = TFixtureSchema::GeneratorStart;
constexpr int FullRun = -1;

// Rows enough that reading the largest key of target 1 takes about a tenth of
// a second through the server: long enough to act while the read runs.
constexpr int SlowTableRows = 300000;

TGeneratorValues ExpectedAfter(int index)
{
    if (index == FullRun)
        return TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1);
    TGeneratorValues values = TFixtureSchema::StandardGeneratorsUpTo(-1);
    values[index] = TFixtureSchema::StandardMaximum(index);
    return values;
}

} // namespace

void TestServerFaults::initTestCase()
{
    QVERIFY(Dir.isValid());
}

// A test that failed after killing the server leaves it to the next to start
// it again.
void TestServerFaults::init()
{
    if (!Server.IsRunning())
        QVERIFY2(Server.Start(), qPrintable(Server.Failure()));
}

// The databases go first: a server that has served a database that still
// exists does not end on SIGTERM, and the stop would wait for its SIGKILL.
void TestServerFaults::cleanupTestCase()
{
    QVERIFY(Dir.remove());
    QVERIFY2(Server.Stop(), qPrintable(Server.Failure()));
}

QString TestServerFaults::NewDatabase(const TFixtureSchema &schema, const QString &fileName)
{
    static int counter = 0;
    QString path = Dir.filePath(QStringLiteral("%1-%2").arg(++counter).arg(fileName));
    CreateFixtureDatabase(path, schema);
    return path;
}

bool TestServerFaults::Gfix(const QStringList &arguments, const QString &databaseName)
{
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::ForwardedChannels);
    gfix.start(QStringLiteral("gfix"),
               arguments + QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                       QStringLiteral("-password"),
                                       QString::fromLatin1(ServerPassword), databaseName});
    return gfix.waitForFinished(60000) && gfix.exitStatus() == QProcess::NormalExit &&
           gfix.exitCode() == 0;
}

// The server dies by SIGKILL while a full run's read of the largest key of
// target 1 is in flight: another connection's pending change holds that
// read for the lock timeout, seconds in which the kill surely lands. Target 0
// stays reset, the others keep their values, and once the server is back the
// same reset object does a full run without a hitch.
void TestServerFaults::killedDuringFullRun()
{
    const QString path = NewDatabase(TFixtureSchema::Standard(), QStringLiteral("killed.fdb"));
    QStringList dataBefore;
    {
        TDatabaseChecker checker(Server.DatabaseName(path));
        dataBefore = checker.TableChecksums();
    }
    TResetProcess reset;

    {
        TDatabaseChecker watcher(Server.DatabaseName(path));
        // Its attachment dies with the server, and the change with it.
        TOtherWriter other(Server.DatabaseName(path));
        other.Execute(QStringLiteral("update clinica set payload = 'pending' where autoid = 1"));
        reset.Send(FullRun, Server.DatabaseName(path));
        const QString firstGenerator = GeneratorTargets[0].Link.GeneratorName;
        const QDeadlineTimer deadline(60000);
        while (watcher.GeneratorValue(firstGenerator) == Untouched && !deadline.hasExpired())
            ;
        const QString resetReading = KeyReadingQuery(1);
        while (watcher.SingleValue(resetReading) == 0 && !deadline.hasExpired())
            ;
        QVERIFY2(!deadline.hasExpired(), "the run never reached the table of target 1");
        QVERIFY2(Server.Kill(), qPrintable(Server.Failure()));
    }
    QCOMPARE(reset.Answer(), QStringLiteral("Error reading data from the connection."));

    QVERIFY2(Server.Start(), qPrintable(Server.Failure()));
    const QString databaseName = Server.DatabaseName(path);
    {
        TDatabaseChecker checker(databaseName);
        QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(0));
        QCOMPARE(checker.TableChecksums(), dataBefore);
    }

    QCOMPARE(reset.Run(FullRun, databaseName), QString());

    TDatabaseChecker checker(databaseName);
    QCOMPARE(checker.GeneratorValues(), ExpectedAfter(FullRun));
    QCOMPARE(checker.TableChecksums(), dataBefore);
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestServerFaults::shutDownThenOnline_data()
{
    QTest::addColumn<int>("index");

    QTest::newRow("single reset") << 2;
    QTest::newRow("full run") << FullRun;
}

void TestServerFaults::shutDownThenOnline()
{
    QFETCH(int, index);
    const QString path = NewDatabase(TFixtureSchema::Standard(), QStringLiteral("shut.fdb"));
    const QString databaseName = Server.DatabaseName(path);
    const QStringList dataBefore = TDatabaseChecker(databaseName).TableChecksums();
    TResetProcess reset;

    QVERIFY(Gfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"),
                  QStringLiteral("0")},
                 databaseName));
    QCOMPARE(reset.Run(index, databaseName), QStringLiteral("database %1 shutdown").arg(path));
    QVERIFY(Gfix({QStringLiteral("-online")}, databaseName));
    {
        TDatabaseChecker checker(databaseName);
        QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(-1));
        QCOMPARE(checker.TableChecksums(), dataBefore);
    }

    QCOMPARE(reset.Run(index, databaseName), QString());

    TDatabaseChecker checker(databaseName);
    QCOMPARE(checker.GeneratorValues(), ExpectedAfter(index));
    QCOMPARE(checker.TableChecksums(), dataBefore);
    QCOMPARE(checker.OtherAttachments(), 0);
}

// An embedded attach cannot share the file with a server that has it open;
// once the server lets go, the same local path works.
void TestServerFaults::heldByServerWhileNamedLocally()
{
    const QString path = NewDatabase(TFixtureSchema::Standard(), QStringLiteral("held.fdb"));
    TResetProcess reset;
    QStringList dataBefore;
    {
        TDatabaseChecker holder(Server.DatabaseName(path));
        dataBefore = holder.TableChecksums();

        QCOMPARE(reset.Run(FullRun, path),
                 QStringLiteral("I/O error during \"lock\" operation for file \"%1\"\n-Database "
                                "already opened with engine instance, incompatible with current\n"
                                "Un altro programma ha aperto il file con un motore Firebird "
                                "proprio: chiuderlo, oppure aprire il database tramite il server "
                                "che lo serve (host:percorso).")
                     .arg(path));

        QCOMPARE(holder.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(-1));
        QCOMPARE(holder.TableChecksums(), dataBefore);
    }

    QCOMPARE(reset.Run(FullRun, path), QString());

    // The runner keeps no attachment, so the server can take the file again.
    TDatabaseChecker checker(Server.DatabaseName(path));
    QCOMPARE(checker.GeneratorValues(), ExpectedAfter(FullRun));
    QCOMPARE(checker.TableChecksums(), dataBefore);
    QCOMPARE(checker.OtherAttachments(), 0);
}

// Another attachment has inserted a key above the maximum and commits it
// while the reset is at work. Whichever way the two meet, the generator must
// not end below that key: either the reset sees the row, or it refuses.
void TestServerFaults::pendingInsertCommittedDuringReset()
{
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[1].GeneratedRows = SlowTableRows;
    const QString path = NewDatabase(schema, QStringLiteral("pending.fdb"));
    const QString databaseName = Server.DatabaseName(path);
    TDatabaseChecker watcher(databaseName);
    const QStringList dataBefore = watcher.TableChecksums();
    TResetProcess reset;
    QString error;
    {
        TOtherWriter other(databaseName);
        other.Execute(QStringLiteral("insert into clinica (autoid) values (900)"));
        const qint64 otherAttachment =
            other.Select(QStringLiteral("select current_connection from rdb$database"));

        reset.Send(1, databaseName);
        // The reset's attachment is the user attachment that is neither the
        // watcher's nor the other's; commit as soon as it has a transaction,
        // unless the reset has already refused.
        const QString resetWorking =
            QStringLiteral("select count(*) from mon$transactions t "
                           "join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id "
                           "where a.mon$system_flag = 0 "
                           "and a.mon$attachment_id not in (current_connection, %1)")
                .arg(otherAttachment);
        const QDeadlineTimer deadline(60000);
        while (!reset.HasAnswered() && watcher.SingleValue(resetWorking) == 0 &&
               !deadline.hasExpired())
            ;
        QVERIFY2(!deadline.hasExpired(), "the reset neither answered nor started a transaction");
        other.Commit();
        error = reset.Answer();
    }

    const qint64 generator = watcher.GeneratorValue(QStringLiteral("cod_clin_gen"));
    if (error.isEmpty()) {
        QCOMPARE(generator, qint64(900));
    } else {
        QCOMPARE(error, QStringLiteral("La tabella clinica ha modifiche non ancora confermate da "
                                       "un'altra connessione: il generatore cod_clin_gen non è "
                                       "stato modificato. Riprovare quando saranno confermate o "
                                       "annullate."));
        QCOMPARE(generator, Untouched);
    }
    TGeneratorValues others = watcher.GeneratorValues();
    others[1] = Untouched;
    QCOMPARE(others, TFixtureSchema::StandardGeneratorsUpTo(-1));
    // The other's committed row is the only change to the data.
    QStringList dataAfter = watcher.TableChecksums();
    dataAfter.removeAt(1);
    QStringList expectedData = dataBefore;
    expectedData.removeAt(1);
    QCOMPARE(dataAfter, expectedData);
    QCOMPARE(watcher.OtherAttachments(), 0);
}

// A full run waits on another connection's pending insert into the table of
// target 1, and the server stops answering (SIGSTOP), as behind a pulled
// cable. An abort from another thread ends the run at once; once the server
// answers again, target 0 is reset, target 1 and the rest are not, and the
// aborted attachment is gone.
void TestServerFaults::abortedWhileServerFrozen()
{
    const QString path = NewDatabase(TFixtureSchema::Standard(), QStringLiteral("frozen.fdb"));
    const QString databaseName = Server.DatabaseName(path);
    TDatabaseChecker watcher(databaseName);
    const QStringList dataBefore = watcher.TableChecksums();
    TOtherWriter other(databaseName);
    other.Execute(QStringLiteral("update clinica set payload = 'pending' where autoid = 1"));
    TGeneratorReset reset;
    QString error;
    std::thread run(
        [&] { error = ErrorOf([&] { reset.ResetAllGenerators(databaseName, ClinicLinks()); }); });
    // A failed check must not leave the server frozen or the run behind.
    const auto cleanUp = qScopeGuard([&] {
        Server.Resume();
        reset.Abort();
        if (run.joinable())
            run.join();
    });
    const QDeadlineTimer deadline(60000);
    while (watcher.SingleValue(KeyReadingQuery(1)) == 0 && !deadline.hasExpired())
        ;
    QVERIFY2(!deadline.hasExpired(), "the run never reached the table of target 1");

    QVERIFY(Server.Freeze());
    QElapsedTimer timer;
    timer.start();
    reset.Abort();
    run.join();
    const qint64 abortMs = timer.elapsed();
    QVERIFY(Server.Resume());

    QVERIFY2(abortMs < 2000, qPrintable(QStringLiteral("the abort took %1 ms").arg(abortMs)));
    QCOMPARE(error, QStringLiteral("Reimpostazione interrotta"));
    other.Rollback();
    QCOMPARE(watcher.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(0));
    QCOMPARE(watcher.TableChecksums(), dataBefore);
    // The server notices the dropped connection once it runs again.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.OtherAttachments(), 1, 10000);
}

QTEST_GUILESS_MAIN(TestServerFaults)
#include "tst_server_faults.moc"
