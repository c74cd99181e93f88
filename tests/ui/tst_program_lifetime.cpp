#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "OtherWriter.h"
#include "RunningProgram.h"
#include "SilentListener.h"
#include "TimedExit.h"
#include "VirtualDisplay.h"
#include "WindowButtons.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The program as a whole, started as a process on a private Xvfb display and
// driven through real X input: how it ends, on request and on failure, and
// what the file dialog leaves behind. Resets through a server use a private
// server on 127.0.0.1 that a case may freeze with SIGSTOP.
class TestProgramLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noDisplay_data();
    void noDisplay();
    void requestEndsProgram_data();
    void requestEndsProgram();
    void endDuringFrozenRun_data();
    void endDuringFrozenRun();
    void endWhileAttachWaits();
    void browseConfirmedWithEnter_data();
    void browseConfirmedWithEnter();

private:
    QString NewDatabase(const QString &path);
    void EndAndCheck(TRunningProgram &program, const std::function<void()> &request);

    TVirtualDisplay Display;
    std::unique_ptr<QTemporaryDir> Dir;
};

namespace
{

const QString Program = QStringLiteral(SETGEN_PROGRAM);
const QString MainTitle = QStringLiteral("Generatori");
// The program's boxes are captioned after its executable, SetGenerator.
const QString BoxTitle = QStringLiteral("Setgenerator");
constexpr int EndWithinMs = 2000;
// How long a check may take to see what an xdotool or import round trip
// brought about, on a loaded machine.
constexpr int RoundTripMs = 20000;

// Every run of the program here ends in EndAndCheck, whose time counts.
QStringList TimedSettings(const QStringList &settings = {})
{
    return settings + TimedExit::LeakScanLeftOut();
}

void Click(TRunningProgram &program, const QString &window, TButton button)
{
    program.Click(window, button.X, button.Y);
}

// The private server of tests/CMakeLists.txt, set up by CTest for this test.
QString ServerFile(const QString &name)
{
    QFile file(QDir(qEnvironmentVariable("SETGEN_SERVER_DIR")).filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QString();
}

QString ServerName(const QString &path)
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(ServerFile(QStringLiteral("port")), path);
}

bool SignalServer(int signal)
{
    const pid_t pid = ServerFile(QStringLiteral("pid")).toInt();
    return pid > 0 && ::kill(pid, signal) == 0;
}

const char *const EngineStarting = "while the engine starts";
const char *const AfterReset = "after a reset";

int SignalNamed(const QString &name)
{
    if (name == QLatin1String("SIGTERM"))
        return SIGTERM;
    return name == QLatin1String("SIGINT") ? SIGINT : SIGHUP;
}

// The lock that the embedded engine takes first as it starts, held by this
// process in a lock folder of its own: an engine given that folder waits.
class TEngineStartHeld
{
public:
    explicit TEngineStartHeld(const QString &lockDir)
        : Path(QDir(lockDir).filePath(QStringLiteral("fb_init")))
    {
        if (QDir().mkpath(lockDir))
            Descriptor = ::open(QFile::encodeName(Path).constData(), O_RDWR | O_CREAT, 0600);
        IsHeld = Descriptor >= 0 && ::flock(Descriptor, LOCK_EX) == 0;
    }
    ~TEngineStartHeld()
    {
        if (Descriptor >= 0)
            ::close(Descriptor);
    }
    TEngineStartHeld(const TEngineStartHeld &) = delete;
    TEngineStartHeld &operator=(const TEngineStartHeld &) = delete;

    bool Held() const { return IsHeld; }
    const QString &File() const { return Path; }

private:
    QString Path;
    int Descriptor = -1;
    bool IsHeld = false;
};

} // namespace

void TestProgramLifetime::initTestCase()
{
    QVERIFY2(!ServerFile(QStringLiteral("port")).isEmpty(), "the private server is not running");
    QVERIFY2(Display.Start(), qPrintable(Display.Failure()));
}

void TestProgramLifetime::init()
{
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
}

void TestProgramLifetime::cleanup()
{
    Display.StopWindowManager();
    Dir.reset();
}

QString TestProgramLifetime::NewDatabase(const QString &path)
{
    CreateFixtureDatabase(path, TFixtureSchema::Standard());
    return path;
}

// The request must end the program within 2 s, with status 0. The time
// counts from the moment the request has reached the program: xdotool
// returns once the X server has the input, and kill once the signal is sent.
void TestProgramLifetime::EndAndCheck(TRunningProgram &program,
                                      const std::function<void()> &request)
{
    request();
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(program.WaitForExit(10000), "the program did not end");
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < EndWithinMs, qPrintable(QStringLiteral("it took %1 ms").arg(elapsed)));
    QVERIFY2(program.ExitedNormally(), qPrintable(program.Output()));
    QCOMPARE(program.ExitCode(), 0);
}

void TestProgramLifetime::noDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("line");

    const QString start = QStringLiteral("SetGenerator: impossibile aprire la finestra: ");
    QTest::newRow("no display") << ""
                                << ""
                                << start + "nessun display (la variabile DISPLAY non è impostata).";
    QTest::newRow("display that does not exist")
        << ":7391"
        << "" << start + "impossibile collegarsi al display :7391.";
    QTest::newRow("platform plugin missing")
        << ":7391"
        << "assente" << start + "il plugin di piattaforma \"assente\" di Qt non è installato.";
}

// Where Qt cannot start, the program says why in one Italian line, and ends
// with status 1 rather than aborting.
void TestProgramLifetime::noDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QFETCH(QString, line);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(variable));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess program;
    program.setProcessEnvironment(environment);

    program.start(Program, {});

    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), line + QLatin1Char('\n'));
}

void TestProgramLifetime::requestEndsProgram_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("moment");

    for (const char *request : {"SIGTERM", "SIGINT", "SIGHUP"})
        for (const char *moment : {EngineStarting, "before any reset", AfterReset})
            QTest::addRow("%s %s", request, moment) << request << moment;
    QTest::addRow("Esci %s", EngineStarting) << "Esci" << EngineStarting;
}

// The signals end the program as its close box does, also once a reset has
// loaded the embedded engine, whose client has handlers of its own for them.
// The window brings the engine up once it shows; should that wait, held up
// by another process's lock, closing still ends the program within 2 s.
void TestProgramLifetime::requestEndsProgram()
{
    QFETCH(QString, request);
    QFETCH(QString, moment);
    const QString path = NewDatabase(Dir->filePath(QStringLiteral("clinica.fdb")));
    const QString lockDir = Dir->filePath(QStringLiteral("lock"));
    std::optional<TEngineStartHeld> engineStartHeld;
    QStringList environment;
    if (moment == QLatin1String(EngineStarting)) {
        engineStartHeld.emplace(lockDir);
        QVERIFY(engineStartHeld->Held());
        environment << QStringLiteral("FIREBIRD_LOCK=") + lockDir;
    }
    TRunningProgram program(Program, TimedSettings(environment));
    const QString window = program.WaitForWindow(MainTitle);
    QVERIFY2(!window.isEmpty(), qPrintable(program.State()));
    if (engineStartHeld)
        QTRY_VERIFY_WITH_TIMEOUT(program.HasOpen(engineStartHeld->File()), 10000);
    if (moment == QLatin1String(AfterReset)) {
        program.Type(window, path);
        Click(program, window, AvviaSingolo);
        const QString box = program.WaitForWindow(BoxTitle);
        QVERIFY2(!box.isEmpty(), qPrintable(program.State()));
        program.Key(box, QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(program.VisibleWindows(), QStringList(window), RoundTripMs);
    }

    EndAndCheck(program, [&] {
        if (request == QLatin1String("Esci"))
            Click(program, window, Esci);
        else
            program.Signal(SignalNamed(request));
    });

    QCOMPARE(TDatabaseChecker(path).GeneratorValue(GeneratorTargets[0].Link.GeneratorName),
             moment == QLatin1String(AfterReset) ? TFixtureSchema::StandardMaximum(0)
                                                 : TFixtureSchema::GeneratorStart);
}

void TestProgramLifetime::endDuringFrozenRun_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("close box") << "close box";
    QTest::newRow("Esci") << "Esci";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

// A full run through the server waits on another connection's pending change
// to the table of target 3, and the server stops answering (SIGSTOP). The
// window still repaints, a second click starts nothing, and the request ends
// the program within 2 s. Once the server answers again, targets 0 to 2 are
// reset, target 3 and the rest are not, and no attachment of the program is
// left.
void TestProgramLifetime::endDuringFrozenRun()
{
    QFETCH(QString, request);
    constexpr int waitingTarget = 3;
    QVERIFY2(Display.StartWindowManager(), qPrintable(Display.Failure()));
    const QString name = ServerName(NewDatabase(Dir->filePath(QStringLiteral("clinica.fdb"))));
    TDatabaseChecker checker(name);
    std::optional<TOtherWriter> other(std::in_place, name);
    other->Execute(QStringLiteral("update contab set payload = 'pending' where autoid = 1"));
    TRunningProgram program(Program, TimedSettings());
    const QString window = program.WaitForWindow(MainTitle);
    QVERIFY2(!window.isEmpty(), qPrintable(program.State()));
    program.Type(window, name);
    Click(program, window, AvviaTutti);
    QTRY_VERIFY2_WITH_TIMEOUT(checker.SingleValue(KeyReadingQuery(waitingTarget)) > 0,
                              qPrintable(program.VisibleTitles()), 20000);

    QVERIFY(SignalServer(SIGSTOP));
    const auto resume = qScopeGuard([] { SignalServer(SIGCONT); });
    const QImage shown = TRunningProgram::Picture(window);
    QVERIFY(!shown.isNull());
    TRunningProgram::UnmapAndMap(window);
    QTRY_VERIFY2_WITH_TIMEOUT(TRunningProgram::Picture(window) == shown,
                              "the window was not drawn again", RoundTripMs);
    Click(program, window, AvviaSingolo);
    Click(program, window, Sfoglia);
    QTest::qWait(300);
    QVERIFY2(program.VisibleWindows() == QStringList(window), qPrintable(program.VisibleTitles()));

    EndAndCheck(program, [&] {
        if (request == QLatin1String("close box"))
            program.Key(window, QStringLiteral("alt+F4"));
        else if (request == QLatin1String("Esci"))
            Click(program, window, Esci);
        else
            program.Signal(SIGTERM);
    });

    QVERIFY(SignalServer(SIGCONT));
    other.reset();
    QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(waitingTarget - 1));
    // The server notices the dropped connection once it runs again.
    QTRY_COMPARE_WITH_TIMEOUT(checker.OtherAttachments(), 0, 10000);
}

// An attach that waits for a server's first answer cannot be cut short; Esci
// must still end the program within 2 s.
void TestProgramLifetime::endWhileAttachWaits()
{
    const TSilentListener listener;
    QVERIFY(listener.Port > 0);
    TRunningProgram program(Program, TimedSettings());
    const QString window = program.WaitForWindow(MainTitle);
    QVERIFY2(!window.isEmpty(), qPrintable(program.State()));
    program.Type(window, QStringLiteral("127.0.0.1/%1:/dati/clinica.fdb").arg(listener.Port));
    Click(program, window, AvviaSingolo);
    QVERIFY2(listener.WaitForClient(30000), qPrintable(program.State()));
    QVERIFY2(program.VisibleWindows() == QStringList(window), qPrintable(program.VisibleTitles()));

    EndAndCheck(program, [&] { Click(program, window, Esci); });
}

void TestProgramLifetime::browseConfirmedWithEnter_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("no window manager") << false;
    QTest::newRow("openbox") << true;
}

// "Sfoglia", the file's name typed into the dialog and confirmed with Enter:
// nothing of the dialog stays on screen, and the next click, on "Avvia
// singolo", runs the reset of the chosen file.
void TestProgramLifetime::browseConfirmedWithEnter()
{
    QFETCH(bool, windowManager);
    if (windowManager)
        QVERIFY2(Display.StartWindowManager(), qPrintable(Display.Failure()));
    // A copy of the program, with its folder "database" beside it.
    const QDir folder(Dir->path());
    QVERIFY(folder.mkpath(QStringLiteral("database")));
    const QString copy = folder.filePath(QStringLiteral("SetGenerator"));
    QVERIFY(QFile::copy(Program, copy));
    const QString path = NewDatabase(folder.filePath(QStringLiteral("database/clinica.fdb")));
    TRunningProgram program(copy, TimedSettings());
    const QString window = program.WaitForWindow(MainTitle);
    QVERIFY2(!window.isEmpty(), qPrintable(program.State()));

    Click(program, window, Sfoglia);
    const QString dialog = program.WaitForWindow(QStringLiteral("Apri"));
    QVERIFY2(!dialog.isEmpty(), qPrintable(program.State()));
    program.TypeAndConfirm(dialog, QStringLiteral("clinica.fdb"));
    QTRY_VERIFY2_WITH_TIMEOUT(program.VisibleWindows() == QStringList(window),
                              qPrintable(program.VisibleTitles()), RoundTripMs);
    QTest::qWait(300);
    QVERIFY2(program.VisibleWindows() == QStringList(window), qPrintable(program.VisibleTitles()));
    Click(program, window, AvviaSingolo);
    const QString box = program.WaitForWindow(BoxTitle);
    QVERIFY2(!box.isEmpty(),
             qPrintable(QStringLiteral("the click after the dialog started no reset: ") +
                        program.State()));
    program.Key(box, QStringLiteral("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(program.VisibleWindows(), QStringList(window), RoundTripMs);
    EndAndCheck(program, [&] { Click(program, window, Esci); });

    QCOMPARE(TDatabaseChecker(path).GeneratorValue(GeneratorTargets[0].Link.GeneratorName),
             TFixtureSchema::StandardMaximum(0));
}

QTEST_GUILESS_MAIN(TestProgramLifetime)
#include "tst_program_lifetime.moc"
