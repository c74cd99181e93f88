#include "VirtualDisplay.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace
{

constexpr int StartTimeoutMs = 60000;

void Stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

TVirtualDisplay::~TVirtualDisplay()
{
    Stop(WindowManager);
    Stop(Server);
}

bool TVirtualDisplay::Start()
{
    // Xvfb picks a free display number itself and writes it to descriptor 1.
    // Without -noreset it starts afresh each time its last client leaves,
    // and a program that connects in that moment is refused: "could not
    // connect to display", now and then, between two tests.
    Server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-dpi"),
                  QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-noreset")});
    // Generous, for a loaded machine: both waits end as soon as it is up.
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!Server.canReadLine() && Server.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        Server.waitForReadyRead(100);
    const QByteArray number = Server.readLine().trimmed();
    if (number.isEmpty()) {
        LastFailure = QStringLiteral("Xvfb did not start: ") +
                      QString::fromLocal8Bit(Server.readAllStandardError());
        return false;
    }
    qputenv("DISPLAY", ":" + number);
    return true;
}

bool TVirtualDisplay::StartWindowManager()
{
    // Its own configuration folders, and the system's key bindings, where
    // Alt+F4 closes the active window.
    const QString ready = Dir.filePath(QStringLiteral("openbox-ready"));
    QFile::remove(ready);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.insert(QLatin1String(variable), Dir.path());
    WindowManager.setProcessEnvironment(environment);
    WindowManager.start(QStringLiteral("openbox"),
                        {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                         QStringLiteral("/etc/xdg/openbox/rc.xml"), QStringLiteral("--startup"),
                         QStringLiteral("touch ") + ready});
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!QFile::exists(ready) && WindowManager.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        QThread::msleep(20);
    if (!QFile::exists(ready)) {
        LastFailure = QStringLiteral("openbox did not start: ") +
                      QString::fromLocal8Bit(WindowManager.readAllStandardError());
        return false;
    }
    return true;
}

void TVirtualDisplay::StopWindowManager()
{
    Stop(WindowManager);
}
