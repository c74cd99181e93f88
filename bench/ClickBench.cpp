// The first click as the technician meets it: a fresh program on the X
// display, the database's path typed into it, and after a pause "Avvia Tutti"
// clicked, timed from the click until the success box is mapped; then the box
// closed and the same click again. A bare Qt program that shows a box on a
// click is timed the same way, and its click-to-box cost is taken off both.
// isql-fb running the same seven reads and writes, as a whole process, is the
// peer. Every click is checked to have set all seven generators.
//
//   setgenerator_click_bench SAMPLES PAUSE_MS BARE_WINDOW PROGRAM DATABASE ROWS
//
// Prints the medians over SAMPLES fresh processes of each program.
#include "ClickDisplay.h"
#include "Contenders.h"
#include "Error.h"
#include "Measure.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using TClock = TClickDisplay::TClock;

constexpr auto WindowTimeout = std::chrono::seconds(20);
// Each click's run is checked, and its box closed, before the next click.
constexpr auto BetweenClicks = std::chrono::milliseconds(300);

// The centre of "Avvia Tutti" in the program's 96-dpi layout; the bare
// window's button fills it, so the same point serves both.
constexpr int ClickX = 229;
constexpr int ClickY = 107;

struct TClicks {
    double First;
    double Later;
};

void Xdotool(const QStringList &arguments)
{
    if (QProcess::execute(QStringLiteral("xdotool"), arguments) != 0)
        throw std::runtime_error("xdotool failed");
}

QString WindowId(xcb_window_t window)
{
    return QString::number(window);
}

class TFreshProgram
{
public:
    TFreshProgram(TClickDisplay &display, const QString &executable, const QStringList &arguments)
        : Display(display)
    {
        Process.setStandardOutputFile(QProcess::nullDevice());
        Process.setStandardErrorFile(QProcess::nullDevice());
        Display.Drain();
        Process.start(executable, arguments);
        Window = Display.WaitForMap(TClock::now() + WindowTimeout);
        Shown = TClock::now();
        if (!Window)
            throw std::runtime_error(executable.toStdString() + " showed no window");
    }
    ~TFreshProgram()
    {
        ::kill(static_cast<pid_t>(Process.processId()), SIGTERM);
        if (!Process.waitForFinished(10000))
            Process.kill();
    }
    TFreshProgram(const TFreshProgram &) = delete;
    TFreshProgram &operator=(const TFreshProgram &) = delete;

    void Type(const QString &text) const
    {
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), WindowId(Window),
                 QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), text});
    }

    void WaitUntilShownFor(std::chrono::milliseconds pause) const
    {
        std::this_thread::sleep_until(Shown + pause);
    }

    // Milliseconds from the click until the box is mapped; the box is left
    // open until CloseBox.
    double ClickToBox()
    {
        Display.Drain();
        const TClock::time_point clicked = Display.Click(Window, ClickX, ClickY);
        Box = Display.WaitForMap(clicked + WindowTimeout);
        const double milliseconds =
            std::chrono::duration<double, std::milli>(TClock::now() - clicked).count();
        if (!Box)
            throw std::runtime_error("a click showed no box");
        return milliseconds;
    }

    void CloseBox()
    {
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), WindowId(Box),
                 QStringLiteral("key"), QStringLiteral("Return")});
        if (!Display.WaitForUnmap(Box, TClock::now() + WindowTimeout))
            throw std::runtime_error("the box did not close");
        std::this_thread::sleep_for(BetweenClicks);
    }

private:
    TClickDisplay &Display;
    QProcess Process;
    xcb_window_t Window = 0;
    xcb_window_t Box = 0;
    TClock::time_point Shown;
};

TClicks BareClicks(TClickDisplay &display, const QString &bare, std::chrono::milliseconds pause)
{
    TFreshProgram program(display, bare, {QStringLiteral("--box-on-click")});
    program.WaitUntilShownFor(pause);
    TClicks clicks{};
    clicks.First = program.ClickToBox();
    program.CloseBox();
    clicks.Later = program.ClickToBox();
    program.CloseBox();
    return clicks;
}

TClicks ProgramClicks(TClickDisplay &display, const QString &executable, const QString &path,
                      int rows, std::chrono::milliseconds pause)
{
    TFreshProgram program(display, executable, {});
    program.Type(path);
    program.WaitUntilShownFor(pause);
    TClicks clicks{};
    clicks.First = program.ClickToBox();
    CheckAndRewind(path, rows);
    program.CloseBox();
    clicks.Later = program.ClickToBox();
    CheckAndRewind(path, rows);
    program.CloseBox();
    return clicks;
}

int Number(const char *text)
{
    const int value = std::atoi(text);
    if (value < 1)
        throw std::runtime_error(std::string("not a positive whole number: ") + text);
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s SAMPLES PAUSE_MS BARE_WINDOW PROGRAM DATABASE ROWS\n",
                     argv[0]);
        return 2;
    }
    try {
        const int samples = Number(argv[1]);
        const std::chrono::milliseconds pause(Number(argv[2]));
        const QString bare = QString::fromLocal8Bit(argv[3]);
        const QString program = QString::fromLocal8Bit(argv[4]);
        const QString path = QString::fromLocal8Bit(argv[5]);
        const int rows = Number(argv[6]);
        TClickDisplay display;
        TIsqlPeer isql(path, rows);
        RewindGenerators(path);
        std::vector<double> bareFirst, bareLater, first, later, isqlRuns;
        // Sample 0 fills the file cache and is not counted. The three take
        // turns, so that drift of the machine falls on all of them alike.
        for (int sample = 0; sample <= samples; ++sample) {
            const TClicks bareClicks = BareClicks(display, bare, pause);
            const TClicks clicks = ProgramClicks(display, program, path, rows, pause);
            const double isqlRun = MillisecondsOf([&] { isql.Run(); });
            CheckAndRewind(path, rows);
            if (sample == 0)
                continue;
            bareFirst.push_back(bareClicks.First);
            bareLater.push_back(bareClicks.Later);
            first.push_back(clicks.First);
            later.push_back(clicks.Later);
            isqlRuns.push_back(isqlRun);
        }
        std::printf("%.1f %.1f %.1f %.1f %.1f\n", Median(bareFirst), Median(bareLater),
                    Median(first), Median(later), Median(isqlRuns));
    } catch (const TError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
