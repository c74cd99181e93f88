#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "InsertingProgram.h"
#include "OtherWriter.h"
#include "ResetTestSupport.h"
#include "SilentListener.h"
#include "TestServer.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <thread>

// How a reset of clinica is to end beside another connection's change.
enum class TOutcome {
    Reset,
    Refused,
    // Firebird 4 cannot tell rows committed with "commit retaining" from
    // pending ones while their transaction stays open.
    ResetOrRefused,
};
Q_DECLARE_METATYPE(TTestServer *)
Q_DECLARE_METATYPE(TOutcome)

// Resets through private loopback servers that the test suite starts, each
// case on Firebird 3 and on Firebird 4; the "other" servers know SYSDBA by a
// password that is not the program's.
class TestGeneratorResetServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resetThroughServer_data();
    void resetThroughServer();
    void refusedLogin_data();
    void refusedLogin();
    void serverErrors_data();
    void serverErrors();
    void pendingChangesOfAnotherConnection_data();
    void pendingChangesOfAnotherConnection();
    void writerCommitsWhileResetWaits_data();
    void writerCommitsWhileResetWaits();
    void resetsBesideAnInsertingProgram_data();
    void resetsBesideAnInsertingProgram();
    void firebird4KeyTypes_data();
    void firebird4KeyTypes();
    void serverNotRunning();
    void serverThatNeverAnswers();

private:
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
    // Read committed transactions as Firebird 3 runs them.
    TTestServer Fb4ReadConsistency0{QStringLiteral("fb4 ReadConsistency 0"),
                                    "SETGEN_FB4_RC0_SERVER_DIR"};
    TTestServer OtherFb3{QStringLiteral("fb3"), "SETGEN_OTHER_SERVER_DIR",
                         QStringLiteral("altrapassword")};
    TTestServer OtherFb4{QStringLiteral("fb4"), "SETGEN_OTHER_FB4_SERVER_DIR",
                         QStringLiteral("altrapassword")};
    QTemporaryDir Dir;
    TGeneratorReset Reset;
};

namespace
{

constexpr qint64 Untouched = TFixtureSchema::GeneratorStart;

constexpr int FullRun = -1;
// The links the catalogue shows, run as reset --all runs them: on the
// fixture, the seven in the catalogue's order, which begins as theirs does.
constexpr int DiscoveredRun = -2;

// What a run leaves is that of the full run, for either kind.
int ExpectedAs(int index)
{
    return index == DiscoveredRun ? FullRun : index;
}

void ResetTarget(TGeneratorReset &reset, const QString &name, int index)
{
    if (index == FullRun) {
        reset.ResetAllGenerators(name, ClinicLinks());
    } else if (index == DiscoveredRun) {
        const auto [found, report] = reset.ResetFoundLinks(name, TAheadGenerator::Lower);
        if (found.Links.size() != GeneratorTargetCount)
            throw TError(QStringLiteral("%1 links found").arg(found.Links.size()));
        const auto failed =
            std::find_if(report.Outcomes.begin(), report.Outcomes.end(),
                         [](const TTargetOutcome &outcome) { return !outcome.Error.isEmpty(); });
        if (failed != report.Outcomes.end())
            throw TError(failed->Error);
    } else {
        reset.ResetGenerator(name, GeneratorTargets[index].Link);
    }
}

// Firebird 3 refuses with the row it waited on; Firebird 4 in read
// consistency with the connections that write to the table, this program's
// writer among them. The names are the link's: a discovered one carries the
// catalogue's capitals.
bool IsRefusal(const QString &error, bool readConsistency)
{
    if (!readConsistency)
        return error.compare(
                   QStringLiteral(
                       "La tabella clinica ha modifiche non ancora confermate da un'altra "
                       "connessione: il generatore cod_clin_gen non è stato modificato. Riprovare "
                       "quando saranno confermate o annullate."),
                   Qt::CaseInsensitive) == 0;
    return error.startsWith(QStringLiteral("Altre connessioni stanno scrivendo nella tabella "
                                           "clinica in transazioni ancora aperte"),
                            Qt::CaseInsensitive) &&
           error.contains(QStringLiteral("SYSDBA")) &&
           error.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

} // namespace

void TestGeneratorResetServer::initTestCase()
{
    QVERIFY(Dir.isValid());
    for (const TTestServer *server : {&Fb3, &Fb4, &Fb4ReadConsistency0, &OtherFb3, &OtherFb4})
        QVERIFY2(
            server->IsRunning(),
            qPrintable(QStringLiteral("the %1 test server is not running").arg(server->Label)));
}

void TestGeneratorResetServer::resetThroughServer_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<int>("index"); // or FullRun, DiscoveredRun

    for (TTestServer *server : {&Fb3, &Fb4}) {
        QTest::addRow("%s: Contabilità", qPrintable(server->Label)) << server << 3;
        QTest::addRow("%s: full run", qPrintable(server->Label)) << server << FullRun;
        QTest::addRow("%s: discovered links", qPrintable(server->Label)) << server << DiscoveredRun;
    }
}

void TestGeneratorResetServer::resetThroughServer()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, index);
    const QString name = server->NewDatabase(TFixtureSchema::Standard());
    const QStringList dataBefore = TDatabaseChecker(name).TableChecksums();

    ResetTarget(Reset, name, index);

    TDatabaseChecker checker(name);
    QCOMPARE(checker.GeneratorValues(),
             ExpectedAs(index) == FullRun
                 ? TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1)
                 : TFixtureSchema::StandardGeneratorsWithOnly(index));
    QCOMPARE(checker.TableChecksums(), dataBefore);
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorResetServer::refusedLogin_data()
{
    QTest::addColumn<TTestServer *>("server");

    for (TTestServer *server : {&OtherFb3, &OtherFb4})
        QTest::newRow(qPrintable(server->Label)) << server;
}

void TestGeneratorResetServer::refusedLogin()
{
    QFETCH(TTestServer *, server);
    const QString name = server->NewDatabase(TFixtureSchema::Standard());

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(name, GeneratorTargets[0].Link); }),
             "Your user name and password are not defined. Ask your database administrator to "
             "set up a Firebird login.");

    TDatabaseChecker checker(name, server->Password);
    QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(-1));
}

// The server's own message reaches the user, and the generators stay.
void TestGeneratorResetServer::serverErrors_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("expectedError");

    for (TTestServer *server : {&Fb3, &Fb4}) {
        const QByteArray label = server->Label.toUtf8();
        QTest::addRow("%s: database file", label.constData())
            << server << "file"
            << "I/O error during \"open\" operation for file \"%1\"\n"
               "-Error while trying to open file\n-No such file or directory";
        QTest::addRow("%s: table", label.constData())
            << server << "table"
            << "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-IMMAGINI\n"
               "-At line 1, column 25";
        QTest::addRow("%s: generator", label.constData())
            << server << "generator"
            << "invalid request BLR at offset 100\n-generator IMG_ID_GEN is not defined";
    }
}

void TestGeneratorResetServer::serverErrors()
{
    QFETCH(TTestServer *, server);
    QFETCH(QString, missing);
    QFETCH(QString, expectedError);
    if (missing == QLatin1String("file")) {
        const QString path = Dir.filePath(QStringLiteral("missing.fdb"));
        QCOMPARE(ErrorOf([&] {
                     Reset.ResetGenerator(server->DatabaseName(path), GeneratorTargets[5].Link);
                 }),
                 expectedError.arg(path));
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[5].Present = missing != QLatin1String("table");
    schema.GeneratorsPresent = missing != QLatin1String("generator");
    const QString name = server->NewDatabase(schema);

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(name, GeneratorTargets[5].Link); }), expectedError);

    TDatabaseChecker checker(name);
    if (schema.GeneratorsPresent)
        QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(-1));
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorResetServer::pendingChangesOfAnotherConnection_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<bool>("readConsistency");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("committedWithRetaining");
    QTest::addColumn<int>("index"); // or FullRun, DiscoveredRun
    QTest::addColumn<TOutcome>("outcome");

    const QString insert = QStringLiteral("insert into clinica (autoid) values (900)");
    for (TTestServer *server : {&Fb3, &Fb4, &Fb4ReadConsistency0}) {
        const bool readConsistency = server == &Fb4;
        const QByteArray label = server->Label.toUtf8();
        QTest::addRow("%s: insert above the maximum", label.constData())
            << server << readConsistency << insert << false << 1 << TOutcome::Refused;
        QTest::addRow("%s: key raised by an update", label.constData())
            << server << readConsistency
            << QStringLiteral("update clinica set autoid = 900 where autoid = 1") << false << 1
            << TOutcome::Refused;
        QTest::addRow("%s: insert into another table", label.constData())
            << server << readConsistency
            << QStringLiteral("insert into contab (autoid) values (900)") << false << 1
            << TOutcome::Reset;
        QTest::addRow("%s: insert above the maximum, full run", label.constData())
            << server << readConsistency << insert << false << FullRun << TOutcome::Refused;
        QTest::addRow("%s: insert above the maximum, discovered links", label.constData())
            << server << readConsistency << insert << false << DiscoveredRun << TOutcome::Refused;
        QTest::addRow("%s: insert committed with retaining", label.constData())
            << server << readConsistency << insert << true << 1
            << (readConsistency ? TOutcome::ResetOrRefused : TOutcome::Reset);
    }
}

// Another attachment holds an open transaction with a change the reset cannot
// see. Once that transaction commits, the next reset lands on the new maximum.
void TestGeneratorResetServer::pendingChangesOfAnotherConnection()
{
    QFETCH(TTestServer *, server);
    QFETCH(bool, readConsistency);
    QFETCH(QString, change);
    QFETCH(bool, committedWithRetaining);
    QFETCH(int, index);
    QFETCH(TOutcome, outcome);
    const QString name = server->NewDatabase(TFixtureSchema::Standard());
    const QStringList dataBefore = TDatabaseChecker(name).TableChecksums();
    const bool changesClinica = change.contains(QLatin1String("clinica"));
    {
        TOtherWriter other(name);
        other.Execute(change);
        if (committedWithRetaining)
            other.CommitRetaining();

        const QString error = ErrorOf([&] { ResetTarget(Reset, name, index); });

        const bool refused = !error.isEmpty();
        QVERIFY2(refused ? outcome != TOutcome::Reset && IsRefusal(error, readConsistency)
                         : outcome != TOutcome::Refused,
                 refused ? qPrintable(error) : "the reset went through");
        TDatabaseChecker checker(name);
        QCOMPARE(checker.GeneratorValues(),
                 TFixtureSchema::StandardGeneratorsBesideWriter(
                     ExpectedAs(index), refused, committedWithRetaining && !refused));
        if (!committedWithRetaining)
            QCOMPARE(checker.TableChecksums(), dataBefore);

        other.Commit();
    }

    Reset.ResetGenerator(name, GeneratorTargets[1].Link);
    TDatabaseChecker checker(name);
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_clin_gen")),
             changesClinica ? 900 : TFixtureSchema::StandardMaximum(1));
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorResetServer::writerCommitsWhileResetWaits_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<int>("commitAfterMs");

    for (TTestServer *server : {&Fb3, &Fb4})
        for (int commitAfterMs : {1000, 3000})
            QTest::addRow("%s: commit after %d ms", qPrintable(server->Label), commitAfterMs)
                << server << commitAfterMs;
}

// A program inserts with the generator's next value, the key the reset must
// not fall below, and commits while the reset is under way: the reset goes
// on within the lock timeout, and leaves the generator at or above that key.
void TestGeneratorResetServer::writerCommitsWhileResetWaits()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, commitAfterMs);
    // The generator's next value lies above the table's keys.
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[1].Keys = {QStringLiteral("1"), QStringLiteral("2")};
    const QString name = server->NewDatabase(schema);
    TOtherWriter other(name);
    other.Execute(
        QStringLiteral("insert into clinica (autoid) values (next value for cod_clin_gen)"));
    std::thread committer([&other, commitAfterMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(commitAfterMs));
        other.Commit();
    });
    QElapsedTimer timer;
    timer.start();

    const QString error = ErrorOf([&] { Reset.ResetGenerator(name, GeneratorTargets[1].Link); });

    committer.join();
    QCOMPARE(error, QString());
    QVERIFY2(timer.elapsed() < qint64{LockTimeoutSeconds} * 1000,
             qPrintable(QString::number(timer.elapsed())));
    TDatabaseChecker checker(name);
    const qint64 largestKey =
        checker.SingleValue(QStringLiteral("select max(autoid) from clinica"));
    QCOMPARE(largestKey, Untouched + 1);
    const qint64 generator = checker.GeneratorValue(QStringLiteral("cod_clin_gen"));
    QVERIFY2(generator >= largestKey, qPrintable(QString::number(generator)));
}

void TestGeneratorResetServer::resetsBesideAnInsertingProgram_data()
{
    QTest::addColumn<TTestServer *>("server");
    QTest::addColumn<int>("rollbackEvery"); // 0: every insert is committed

    for (TTestServer *server : {&Fb3, &Fb4, &Fb4ReadConsistency0}) {
        QTest::addRow("%s", qPrintable(server->Label)) << server << 0;
        // The generator runs ahead of the table, and resets lower it.
        QTest::addRow("%s, every third insert cancelled", qPrintable(server->Label)) << server << 3;
    }
}

// The clinic's program goes on taking keys from the generator while resets
// run again and again, as the window's and as the command line's: a key it
// takes between a reset's read and its write must not be handed out again.
void TestGeneratorResetServer::resetsBesideAnInsertingProgram()
{
    QFETCH(TTestServer *, server);
    QFETCH(int, rollbackEvery);
    // Enough to have caught, in every run, a reset that wrote the maximum it
    // had read over a key taken since (about one reset in five did).
    constexpr int resets = 80;
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[1].KeyType = QStringLiteral("integer not null primary key");
    const QString name = server->NewDatabase(schema);
    TDatabaseChecker checker(name);
    TInsertingProgram program(name, rollbackEvery);
    QStringList failures;

    for (int run = 0; run < resets; ++run) {
        const QString error = ErrorOf([&] {
            if (run % 2 == 0)
                Reset.ResetGenerator(name, GeneratorTargets[1].Link);
            else if (const QString outcome =
                         Reset.ResetOnOneAttachment(name, {GeneratorTargets[1].Link})
                             .Outcomes.at(0)
                             .Error;
                     !outcome.isEmpty())
                throw TError(outcome);
        });
        // Read in this order, a key committed before the generator is read
        // lies at or below it unless a reset lowered the generator under it.
        const qint64 largestKey =
            checker.SingleValue(QStringLiteral("select max(autoid) from clinica"));
        const qint64 generator = checker.GeneratorValue(QStringLiteral("cod_clin_gen"));
        if (!error.isEmpty() || generator < largestKey)
            failures << QStringLiteral("reset %1: %2; generator %3, largest key %4")
                            .arg(run)
                            .arg(error.isEmpty() ? QStringLiteral("success") : error)
                            .arg(generator)
                            .arg(largestKey);
    }
    program.Stop();

    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QCOMPARE(program.DuplicateKeys(), 0);
    QVERIFY2(program.Inserted() > 0, "the program inserted nothing beside the resets");
}

// Types that Firebird 3 does not have, and its client cannot read as they are.
void TestGeneratorResetServer::firebird4KeyTypes_data()
{
    QTest::addColumn<QString>("keyType");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<qint64>("expectedGenerator");
    QTest::addColumn<QString>("expectedError"); // how it starts

    const QString outOfRange =
        QStringLiteral("Il valore massimo di clinica.autoid (9223372036854775808) è fuori "
                       "dall'intervallo");
    const QStringList largest{QStringLiteral("1"), QStringLiteral("9223372036854775807")};
    const QStringList aboveLargest{QStringLiteral("1"), QStringLiteral("9223372036854775808")};
    // Through a double this would read 9007199254740996, above every key.
    const QStringList above2To53{QStringLiteral("9007199254740995"),
                                 QStringLiteral("9007199254740994")};
    constexpr qint64 largestValue = 9223372036854775807;
    constexpr qint64 above2To53Value = 9007199254740995;

    QTest::newRow("fb4: empty int128 table") << "int128" << QStringList() << qint64(0) << QString();
    QTest::newRow("fb4: int128 2^63 - 1") << "int128" << largest << largestValue << QString();
    QTest::newRow("fb4: int128 2^63") << "int128" << aboveLargest << Untouched << outOfRange;
    QTest::newRow("fb4: numeric(38,0) 2^63 - 1")
        << "numeric(38,0)" << largest << largestValue << QString();
    QTest::newRow("fb4: numeric(38,0) 2^63")
        << "numeric(38,0)" << aboveLargest << Untouched << outOfRange;
    QTest::newRow("fb4: decimal(34,0) above 2^53")
        << "decimal(34,0)" << above2To53 << above2To53Value << QString();
    QTest::newRow("fb4: decfloat(16) above 2^53")
        << "decfloat(16)" << above2To53 << above2To53Value << QString();
    QTest::newRow("fb4: decfloat(34) 2^63 - 1")
        << "decfloat(34)" << largest << largestValue << QString();
    QTest::newRow("fb4: decfloat(34) 2^63")
        << "decfloat(34)" << aboveLargest << Untouched << outOfRange;
    QTest::newRow("fb4: numeric(38,2) fraction")
        << "numeric(38,2)" << QStringList({"3.50", "2"}) << Untouched
        << "Il valore massimo di clinica.autoid non è un numero intero: 3.5";
}

void TestGeneratorResetServer::firebird4KeyTypes()
{
    QFETCH(QString, keyType);
    QFETCH(QStringList, keys);
    QFETCH(qint64, expectedGenerator);
    QFETCH(QString, expectedError);
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[1] = {true, keyType, keys};
    const QString name = Fb4.NewDatabase(schema);

    const QString error = ErrorOf([&] { Reset.ResetGenerator(name, GeneratorTargets[1].Link); });

    QVERIFY2(expectedError.isEmpty() ? error.isEmpty() : error.startsWith(expectedError),
             error.isEmpty() ? "the reset went through" : qPrintable(error));
    TDatabaseChecker checker(name);
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_clin_gen")), expectedGenerator);
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorResetServer::serverNotRunning()
{
    // Port 1 on loopback: nothing listens there. The database is a local
    // file, so that it can be checked without a server.
    const QString path = Dir.filePath(QStringLiteral("unreached.fdb"));
    CreateFixtureDatabase(path, TFixtureSchema::Standard());
    const QString name = QStringLiteral("127.0.0.1/1:%1").arg(path);
    const QStringList dataBefore = TDatabaseChecker(path).TableChecksums();

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(name, GeneratorTargets[0].Link); }),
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

    const QString error = ErrorOf([&] { Reset.ResetGenerator(name, GeneratorTargets[0].Link); });

    QVERIFY2(timer.elapsed() < qint64{ConnectTimeoutSeconds + 3} * 1000,
             qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(error.startsWith(QStringLiteral("Il server non ha risposto entro 15 secondi.\n")),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(TestGeneratorResetServer)
#include "tst_generator_reset_server.moc"
