/*
 * Starts the program under test as a child process on the xcb platform and drives its windows with
 * xdotool, taking screenshots with import. The child's error output goes to a temporary file that
 * Output and State read back, and its standard output is discarded. Window ids come from
 * WaitForWindow or VisibleWindows and are passed to the input methods, and the destructor kills
 * the child if it is still running.
 */
#include "RunningProgram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <csignal>

namespace
{

// xdotool and import end in a moment, unless the machine is loaded: the
// wait is generous and ends as soon as they do.
QByteArray Run(const QString &program, const QStringList &arguments, bool *succeeded = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // Only standard output is returned, and it is returned even when the run failed; succeeded is
    // false on a timeout, a crash or a nonzero exit code.
    const bool finished = process.waitForFinished(60000);
    if (succeeded)
        *succeeded =
            finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

} // namespace

QString Xdotool(const QStringList &arguments)
{
    // Trimming drops xdotool's trailing newline so that ids and names compare cleanly.
    return QString::fromLocal8Bit(Run(QStringLiteral("xdotool"), arguments)).trimmed();
}

TRunningProgram::TRunningProgram(const QString &executable, const QStringList &settings,
                                 const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Each setting is split at its first '=', so "ASAN_OPTIONS=a=1:b=2" gives the name
    // ASAN_OPTIONS and the value "a=1:b=2"; a setting with no '=' gets an empty value.
    for (const QString &setting : settings)
        environment.insert(setting.section(QLatin1Char('='), 0, 0),
                           setting.section(QLatin1Char('='), 1));
    Process.setProcessEnvironment(environment);
    // If the temporary file cannot be opened, error output is not redirected and Output reads
    // nothing.
    if (ErrorOutput.open())
        Process.setStandardErrorFile(ErrorOutput.fileName());
    Process.setStandardOutputFile(QProcess::nullDevice());
    Process.start(executable, arguments);
}

TRunningProgram::~TRunningProgram()
{
    if (Process.state() == QProcess::NotRunning)
        return;
    Process.kill();
    Process.waitForFinished(5000);
}

QString TRunningProgram::WaitForWindow(const QString &title, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Runs at least once and stops early when the program has ended; the title is anchored at both
    // ends so that only a whole-name match counts, and when several windows match, the first id is
    // taken; an empty result means none was found.
    do {
        const QString found = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--name"), QLatin1Char('^') + title + '$'});
        if (!found.isEmpty())
            return found.section(QLatin1Char('\n'), 0, 0);
        QThread::msleep(50);
    } while (!deadline.hasExpired() && Process.state() != QProcess::NotRunning);
    return {};
}

QStringList TRunningProgram::VisibleWindows()
{
    return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(Process.processId())})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// As a user's click on the window would; with no window manager to ask,
// the window takes the focus itself.
QString TRunningProgram::VisibleTitles()
{
    QStringList titles;
    for (const QString &window : VisibleWindows())
        titles << QLatin1Char('"') + Xdotool({QStringLiteral("getwindowname"), window}) + '"';
    return QStringLiteral("windows on screen: ") + titles.join(QStringLiteral(", "));
}

void TRunningProgram::Activate(const QString &window)
{
    // windowactivate relies on a window manager, so when it fails the window is given the focus
    // directly instead.
    bool activated = false;
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, &activated);
    if (!activated)
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void TRunningProgram::Type(const QString &window, const QString &text)
{
    Activate(window);
    // The 20 ms delay between keystrokes gives the program time to take in each key.
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void TRunningProgram::TypeAndConfirm(const QString &window, const QString &text)
{
    Activate(window);
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    // The pause lets the typed text arrive before Return is pressed.
    QThread::msleep(500);
    Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

void TRunningProgram::Key(const QString &window, const QString &key)
{
    Activate(window);
    Xdotool({QStringLiteral("key"), key});
}

// Qt drops a press that comes before it has seen the pointer arrive, as it
// may not have on a window that has just appeared: the pointer moves first,
// and the click follows once Qt has had a moment for the motion.
void TRunningProgram::Click(const QString &window, int x, int y)
{
    // The coordinates are relative to the window.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
             window, QString::number(x), QString::number(y)});
    QThread::msleep(300);
    // One xdotool call clicks and then moves the pointer to the screen corner, away from the
    // window.
    Xdotool({QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QStringLiteral("0"), QStringLiteral("0")});
}

QImage TRunningProgram::Picture(const QString &window)
{
    // import writes a PNG to its standard output; if the capture fails, the result is a null
    // image.
    return QImage::fromData(
        Run(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")}),
        "PNG");
}

void TRunningProgram::UnmapAndMap(const QString &window)
{
    // Hides the window and shows it again; --sync waits for each change to take effect.
    Xdotool({QStringLiteral("windowunmap"), QStringLiteral("--sync"), window});
    Xdotool({QStringLiteral("windowmap"), QStringLiteral("--sync"), window});
}

void TRunningProgram::Signal(int signal)
{
    ::kill(static_cast<pid_t>(Process.processId()), signal);
}

QString TRunningProgram::Output()
{
    // The read position goes back to the start because an earlier read left it at the end.
    ErrorOutput.seek(0);
    return QString::fromLocal8Bit(ErrorOutput.readAll());
}

QString TRunningProgram::State()
{
    QString state;
    if (Process.state() != QProcess::NotRunning)
        state = QStringLiteral("the program runs; ");
    else if (Process.exitStatus() == QProcess::CrashExit)
        state = QStringLiteral("the program ended by a signal or crash; ");
    else
        state = QStringLiteral("the program ended with status %1; ").arg(Process.exitCode());
    // Joins the process state, the titles of the visible windows and the error output into one
    // line for a test's failure message.
    return state + VisibleTitles() + QStringLiteral("; it wrote: ") + Output();
}

bool TRunningProgram::HasOpen(const QString &file) const
{
    // Checks the child's open descriptors under /proc; the canonical path resolves links so that a
    // file reached by another spelling of its path still matches.
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(Process.processId()));
    const QString target = QFileInfo(file).canonicalFilePath();
    const QStringList entries = descriptors.entryList(QDir::Files | QDir::System);
    return std::any_of(entries.begin(), entries.end(), [&](const QString &entry) {
        return QFileInfo(descriptors.filePath(entry)).symLinkTarget() == target;
    });
}

bool TRunningProgram::WaitForExit(int timeoutMs)
{
    // Returns false on a timeout, as well as when the program was never started.
    return Process.waitForFinished(timeoutMs);
}
