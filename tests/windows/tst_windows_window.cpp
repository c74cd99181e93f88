#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "RunningProgram.h"
#include "TestServer.h"
#include "VirtualDisplay.h"
#include "WindowButtons.h"
#include "WindowsPrograms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TTestServer *)

// SetGenerator.exe under Wine, on a private virtual display with a window
// manager, driven through real X input as a technician would drive it: the
// window's size at three scalings, its boxes with their texts, and resets
// through a Firebird 3 and a Firebird 4 server, read back with the Linux
// client. A screenshot of the window is kept beside the test.
class TestWindowsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void windowSize_data();
    void windowSize();
    void boxes_data();
    void boxes();
    void startFailure_data();
    void startFailure();
    void singleAndFullRun_data();
    void singleAndFullRun();
    void endsAfterAnyRun_data();
    void endsAfterAnyRun();

private:
    TVirtualDisplay Display;
    TTestServer Fb3{QStringLiteral("fb3"), "SETGEN_SERVER_DIR"};
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
};

namespace
{

const QString MainTitle = QStringLiteral("Generatori");
// The program's boxes are captioned after its executable, SetGenerator.exe.
const QString BoxTitle = QStringLiteral("Setgenerator");

// The window program of folder, under Wine, with Qt's own choice of platform,
// and Wine's trace of the system's message boxes on its standard error.
class TWindowsProgram : public TRunningProgram
{
public:
    explicit TWindowsProgram(const QDir &folder = WindowsPrograms())
        : TRunningProgram(
              QStringLiteral("wine"),
              {QStringLiteral("QT_QPA_PLATFORM="), QStringLiteral("WINEDEBUG=-all,+msgbox")},
              {folder.filePath(QStringLiteral("SetGenerator.exe"))})
    {
    }

    void Click(const QString &window, TButton button)
    {
        TRunningProgram::Click(window, button.X, button.Y);
    }
};

QString Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The Windows desktop's scaling, as a technician sets it: 96 dpi is 100 %.
void SetDesktopDpi(int dpi)
{
    Run(QStringLiteral("wine"),
        {QStringLiteral("reg"), QStringLiteral("add"),
         QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("/v"),
         QStringLiteral("LogPixels"), QStringLiteral("/t"), QStringLiteral("REG_DWORD"),
         QStringLiteral("/d"), QString::number(dpi), QStringLiteral("/f")});
}

QSize WindowSize(const QString &window)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)"))
            .match(Xdotool({QStringLiteral("getwindowgeometry"), window}));
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// How long a check may take to see what an xdotool round trip through Wine
// brought about, on a loaded machine.
constexpr int RoundTripMs = 20000;
// How long Wine may take to hand a copy to X's clipboard.
constexpr int CopyMs = 10000;

// What X's clipboard holds. A Windows message box copies its caption and
// text on Ctrl+C, and Wine hands Windows' clipboard to X's a while later:
// a check reads it until the text is there.
QString Clipboard()
{
    return Run(QStringLiteral("xclip"),
               {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")})
        .remove(QLatin1Char('\r'));
}

// The text of the system's own message box, which a program shows before
// Qt is up: unlike Qt's boxes it copies nothing on Ctrl+C under Wine, but
// Wine traces the text it shows, escaped as a C string.
QString SystemBoxText(TRunningProgram &program)
{
    static const QRegularExpression traced(QStringLiteral("MSGBOX_OnInit L\"(.*)\"\r?\n"));
    static const QRegularExpression escape(QStringLiteral("\\\\([0-9a-f]{4}|.)"));
    const QString shown = traced.match(program.Output()).captured(1);
    QString text;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator escapes = escape.globalMatch(shown); escapes.hasNext();) {
        const QRegularExpressionMatch next = escapes.next();
        const QString code = next.captured(1);
        text += shown.mid(from, next.capturedStart() - from);
        text += code.size() == 4 ? QChar(code.toUShort(nullptr, 16))
                : code == u"n"   ? QChar(u'\n')
                                 : code.front();
        from = next.capturedEnd();
    }
    return text + shown.mid(from);
}

// A box with an OK button as Windows copies it.
QString Boxed(const QString &title, const QString &text)
{
    const QString rule = QStringLiteral("---------------------------\n");
    return rule + title + '\n' + rule + text + '\n' + rule + "OK   \n" + rule;
}

} // namespace

void TestWindowsWindow::initTestCase()
{
    // A Wine session draws on the display of the program that began it: one
    // that a test without a display began, in the same prefix, must end first.
    QProcess wineserver;
    wineserver.start(QStringLiteral("wineserver"), {QStringLiteral("-w")});
    QVERIFY2(wineserver.waitForFinished(60000), "an earlier Wine session did not end");
    QVERIFY2(Display.Start(), qPrintable(Display.Failure()));
    QVERIFY2(Display.StartWindowManager(), qPrintable(Display.Failure()));
    const QString notRunning = ServersNotRunning({&Fb3, &Fb4});
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
    // A program that cannot start, for a library or plugin left out, shows a
    // box of its own and waits: every case would wait for the window in vain.
    TWindowsProgram program;
    QVERIFY2(!program.WaitForWindow(MainTitle, 60000).isEmpty(), qPrintable(program.State()));
}

void TestWindowsWindow::cleanup()
{
    SetDesktopDpi(96);
}

void TestWindowsWindow::windowSize_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size"); // of the window's inside
    QTest::newRow("100 %") << 96 << QSize(374, 127);
    QTest::newRow("125 %") << 120 << QSize(468, 159);
    QTest::newRow("150 %") << 144 << QSize(561, 191);
}

// The window keeps the layout's size, scaled, and Esci ends it with status 0.
void TestWindowsWindow::windowSize()
{
    QFETCH(int, dpi);
    QFETCH(QSize, size);
    SetDesktopDpi(dpi);
    TWindowsProgram program;
    const QString window = program.WaitForWindow(MainTitle);
    QVERIFY2(!window.isEmpty(), qPrintable(program.State()));

    const QSize shown = WindowSize(window);
    const QImage picture = TRunningProgram::Picture(window);
    QVERIFY(!picture.isNull());
    if (dpi == 96)
        QVERIFY(picture.save(QStringLiteral(SETGEN_SCREENSHOT)));
    program.Click(window, {Esci.X * dpi / 96, Esci.Y * dpi / 96});

    QVERIFY2(qAbs(shown.width() - size.width()) <= 1 && qAbs(shown.height() - size.height()) <= 1,
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    QVERIFY2(program.WaitForExit(20000), qPrintable(program.State()));
    QVERIFY(program.ExitedNormally());
    QCOMPARE(program.ExitCode(), 0);
}

void TestWindowsWindow::boxes_data()
{
    QTest::addColumn<QString>("name"); // typed into the name field
    QTest::addColumn<QString>("text");
    QTest::newRow("no name") << QString() << QStringLiteral("Scegliere un file.");
    const QString missing = Fb3.DatabaseName(QStringLiteral("/no/such/folder/clinica.fdb"));
    QTest::newRow("missing database")
        << missing
        << QStringLiteral("I/O error during \"open\" operation for file "
                          "\"/no/such/folder/clinica.fdb\"\n-Error while trying to open file\n"
                          "-No such file or directory.");
}

void TestWindowsWindow::boxes()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    TWindowsProgram program;
    const QString window = program.WaitForWindow(MainTitle);
    QVERIFY2(!window.isEmpty(), qPrintable(program.State()));
    if (!name.isEmpty())
        program.Type(window, name);
    program.Click(window, AvviaSingolo);
    const QString box = program.WaitForWindow(BoxTitle);
    QVERIFY2(!box.isEmpty(), qPrintable(program.State()));

    program.Key(box, QStringLiteral("ctrl+c"));
    QTRY_COMPARE_WITH_TIMEOUT(Clipboard(), Boxed(BoxTitle, text), CopyMs);
    program.Key(box, QStringLiteral("Return"));

    QTRY_COMPARE_WITH_TIMEOUT(program.VisibleWindows(), QStringList(window), RoundTripMs);
}

void TestWindowsWindow::startFailure_data()
{
    QTest::addColumn<QString>("leftOut"); // a file of the programs' folder
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("qtBox"); // shown by Qt, or by the system before Qt is up
    QTest::newRow("no client library")
        << "fbclient.dll"
        << "Application Error"
        << "Impossibile caricare la libreria client di Firebird (fbclient.dll). Installare il "
           "client di Firebird."
        << true;
    QTest::newRow("no platform plugin")
        << "platforms/qwindows.dll" << BoxTitle
        << "SetGenerator.exe: impossibile aprire la finestra: il plugin di piattaforma "
           "\"windows\" di Qt non è installato."
        << false;
}

// A program that cannot start says why in a box of its own, in Italian, and
// ends with status 1 once it is closed.
void TestWindowsWindow::startFailure()
{
    QFETCH(QString, leftOut);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, qtBox);
    const QTemporaryDir copy;
    QVERIFY(CopyWithout(leftOut, copy.path()));
    TWindowsProgram program{QDir(copy.path())};
    const QString box = program.WaitForWindow(title);
    QVERIFY2(!box.isEmpty(), qPrintable(program.State()));

    // xdotool finds titles whatever their case.
    QCOMPARE(Xdotool({QStringLiteral("getwindowname"), box}).trimmed(), title);
    if (qtBox) {
        program.Key(box, QStringLiteral("ctrl+c"));
        QTRY_COMPARE_WITH_TIMEOUT(Clipboard(), Boxed(title, text), CopyMs);
    } else {
        QCOMPARE(SystemBoxText(program), text);
    }
    program.Key(box, QStringLiteral("Return"));
    QVERIFY2(program.WaitForExit(20000), qPrintable(program.State()));
    QCOMPARE(program.ExitCode(), 1);
}

void TestWindowsWindow::singleAndFullRun_data()
{
    QTest::addColumn<TTestServer *>("server");
    for (TTestServer *server : {&Fb3, &Fb4})
        QTest::newRow(qPrintable(server->Label)) << server;
}

// Avvia resets the first table, Avvia tutti all seven, each with its box.
void TestWindowsWindow::singleAndFullRun()
{
    QFETCH(TTestServer *, server);
    const QString name = server->NewDatabase(TFixtureSchema::Standard());
    TWindowsProgram program;
    const QString window = program.WaitForWindow(MainTitle);
    QVERIFY2(!window.isEmpty(), qPrintable(program.State()));
    program.Type(window, name);

    for (const auto &[button, lastReset] : {std::pair{AvviaSingolo, 0}, {AvviaTutti, 6}}) {
        program.Click(window, button);
        const QString box = program.WaitForWindow(BoxTitle, 30000);
        QVERIFY2(!box.isEmpty(), qPrintable(program.State()));
        program.Key(box, QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(program.VisibleWindows(), QStringList(window), RoundTripMs);
        QCOMPARE(TDatabaseChecker(name).GeneratorValues(),
                 TFixtureSchema::StandardGeneratorsUpTo(lastReset));
    }
}

void TestWindowsWindow::endsAfterAnyRun_data()
{
    QTest::addColumn<QString>("name"); // typed into the name field; empty: "Sfoglia", cancelled
    QTest::newRow("a local path, and no server on this computer")
        << QStringLiteral("C:\\Clinica\\clinica.fdb");
    QTest::newRow("a failed server run")
        << Fb3.DatabaseName(QStringLiteral("/no/such/folder/clinica.fdb"));
    QTest::newRow("a successful server run") << Fb3.NewDatabase(TFixtureSchema::Standard());
    QTest::newRow("a cancelled \"Sfoglia\"") << QString();
}

// Whatever the run before it did, the program ends within two seconds of
// "Esci", with status 0.
void TestWindowsWindow::endsAfterAnyRun()
{
    QFETCH(QString, name);
    const QDir clinic(qEnvironmentVariable("WINEPREFIX") + QStringLiteral("/drive_c/Clinica"));
    QVERIFY(clinic.mkpath(QStringLiteral(".")));
    QFile database(clinic.filePath(QStringLiteral("clinica.fdb")));
    QVERIFY(database.open(QIODevice::WriteOnly));
    TWindowsProgram program;
    const QString window = program.WaitForWindow(MainTitle);
    QVERIFY2(!window.isEmpty(), qPrintable(program.State()));
    if (name.isEmpty()) {
        program.Click(window, Sfoglia);
        const QString dialog = program.WaitForWindow(QStringLiteral("Apri"), 30000);
        QVERIFY2(!dialog.isEmpty(), qPrintable(program.State()));
        program.Key(dialog, QStringLiteral("Escape"));
    } else {
        program.Type(window, name);
        program.Click(window, AvviaSingolo);
        const QString box = program.WaitForWindow(BoxTitle, 60000);
        QVERIFY2(!box.isEmpty(), qPrintable(program.State()));
        program.Key(box, QStringLiteral("Return"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(program.VisibleWindows(), QStringList(window), RoundTripMs);

    QElapsedTimer sinceEsci;
    program.Click(window, Esci);
    sinceEsci.start();
    QVERIFY2(program.WaitForExit(20000), qPrintable(program.State()));
    QVERIFY2(sinceEsci.elapsed() <= 2000,
             qPrintable(QStringLiteral("ended %1 ms after Esci").arg(sinceEsci.elapsed())));
    QCOMPARE(program.ExitCode(), 0);
}

QTEST_MAIN(TestWindowsWindow)
#include "tst_windows_window.moc"
