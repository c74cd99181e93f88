/*
 * Drives a private Firebird server: a shell script starts and stops it, and signals to the PID
 * that the script leaves in the server's folder kill, freeze or resume it. Start reads the port
 * back from the same folder, and DatabaseName builds names from it, so names are valid only after
 * a successful Start. Each failure leaves its reason in LastFailure. The destructor calls Stop
 * whether or not Start succeeded.
 */
#include "PrivateServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <utility>

namespace
{

// A killed server may linger as a zombie until it is reaped, and a zombie
// still answers kill(pid, 0); its state in /proc tells.
bool IsProcessRunning(qint64 pid)
{
    // The stat line reads "pid (name) state ...". The name may hold spaces or ')', so the state is
    // found two characters after the last ')'. With no stat file, the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype afterName = fields.lastIndexOf(')');
    return afterName >= 0 && fields.mid(afterName + 2, 1) != "Z";
}

} // namespace

TPrivateServer::TPrivateServer(QString folder) : Folder(std::move(folder)) {}

TPrivateServer::~TPrivateServer()
{
    Stop();
}

bool TPrivateServer::Start()
{
    if (!RunScript({QStringLiteral("start"), Folder, QString::fromLatin1(ServerPassword)}))
        return false;
    Port = ReadFolderFile(QStringLiteral("port"));
    // Start counts as failed if the script left no port file or an empty one.
    return !Port.isEmpty();
}

bool TPrivateServer::Stop()
{
    return RunScript({QStringLiteral("stop"), Folder});
}

bool TPrivateServer::Kill()
{
    const qint64 pid = Pid();
    // A missing or unreadable pid file gives 0 through toLongLong, which is caught here as no
    // process.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), SIGKILL) != 0) {
        LastFailure = QStringLiteral("no server process to kill in %1").arg(Folder);
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Polls every 10 ms for up to 10 s. A zombie counts as gone because IsProcessRunning rejects
    // state Z.
    while (IsProcessRunning(pid) && !deadline.hasExpired())
        QThread::msleep(10);
    if (IsProcessRunning(pid)) {
        LastFailure = QStringLiteral("server %1 still runs after SIGKILL").arg(pid);
        return false;
    }
    return true;
}

bool TPrivateServer::Signal(int signal) const
{
    const qint64 pid = Pid();
    return pid > 0 && ::kill(static_cast<pid_t>(pid), signal) == 0;
}

bool TPrivateServer::IsRunning() const
{
    const qint64 pid = Pid();
    return pid > 0 && IsProcessRunning(pid);
}

QString TPrivateServer::DatabaseName(const QString &path) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(Port, path);
}

bool TPrivateServer::RunScript(const QStringList &arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(SETGEN_SERVER_SCRIPT), arguments);
    // After 60 s the script is killed and reaped before its output is read into the message.
    const bool finished = script.waitForFinished(60000);
    if (finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0)
        return true;
    if (!finished) {
        script.kill();
        script.waitForFinished();
    }
    LastFailure =
        QStringLiteral("firebird-server.sh %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(script.readAll()));
    return false;
}

QString TPrivateServer::ReadFolderFile(const QString &fileName) const
{
    QFile file(Folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trims the file's trailing newline, so "pid" and "port" parse as plain numbers.
    return QString::fromLatin1(file.readAll().trimmed());
}

qint64 TPrivateServer::Pid() const
{
    return ReadFolderFile(QStringLiteral("pid")).toLongLong();
}
