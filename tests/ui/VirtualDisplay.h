#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private Xvfb display of 1024 x 768 at 96 dpi, exported as DISPLAY to
// this process and the programs it starts, with openbox as its window
// manager on request. Both are stopped when the object ends.
class TVirtualDisplay
{
public:
    TVirtualDisplay() = default;
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;

    // Each returns false, with the reason in Failure(), when it fails.
    bool Start();
    bool StartWindowManager();
    void StopWindowManager();
    bool HasWindowManager() const { return WindowManager.state() != QProcess::NotRunning; }

    QString Failure() const { return LastFailure; }

private:
    QTemporaryDir Dir;
    QProcess Server;
    QProcess WindowManager;
    QString LastFailure;
};
