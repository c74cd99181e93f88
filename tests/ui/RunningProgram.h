#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

// The program itself, started on the virtual display and driven through
// xdotool as a user would: real X input, real window manager if there is
// one. The process is killed, if it still runs, when the object ends.
class TRunningProgram
{
public:
    // environment: "NAME=value" settings added to the test's own, after its
    // choice of X11 for Qt; arguments: the program's, such as the Windows
    // program that Wine is to run.
    explicit TRunningProgram(const QString &executable, const QStringList &environment = {},
                             const QStringList &arguments = {});
    ~TRunningProgram();
    TRunningProgram(const TRunningProgram &) = delete;
    TRunningProgram &operator=(const TRunningProgram &) = delete;

    // The id of the program's visible window with exactly this title, once
    // it shows; empty after timeoutMs.
    QString WaitForWindow(const QString &title, int timeoutMs = 20000);
    // The ids of all the program's visible windows, menus and lists included.
    QStringList VisibleWindows();
    // Their titles, for a failure's message.
    QString VisibleTitles();

    void Type(const QString &window, const QString &text);
    // Types text, and half a second later presses Enter, as a user who
    // waits for the name field's completer to show its list.
    void TypeAndConfirm(const QString &window, const QString &text);
    void Key(const QString &window, const QString &key);
    // x and y are the layout's pixels, from the window's top left corner;
    // the pointer then leaves the window, so that no tool tip shows.
    void Click(const QString &window, int x, int y);
    // What the window shows now; a null image when it cannot be read.
    static QImage Picture(const QString &window);
    // Takes the window off the screen and puts it back: only a program that
    // handles its events draws it again.
    static void UnmapAndMap(const QString &window);

    void Signal(int signal);
    // Whether the program holds file open now.
    bool HasOpen(const QString &file) const;
    // False when the program still runs after timeoutMs.
    bool WaitForExit(int timeoutMs);
    // Ended on its own, not by a signal or a crash.
    bool ExitedNormally() const { return Process.exitStatus() == QProcess::NormalExit; }
    int ExitCode() const { return Process.exitCode(); }
    // What the program wrote to its standard error so far.
    QString Output();
    // Whether it still runs, how it ended and what it wrote, for a failure's
    // message.
    QString State();

private:
    void Activate(const QString &window);

    // A file, not a pipe: the test reads nothing while it waits, and a
    // program that fills a pipe would stop in its write.
    QTemporaryFile ErrorOutput;
    QProcess Process;
};

// Runs xdotool with the arguments and returns what it prints.
QString Xdotool(const QStringList &arguments);
