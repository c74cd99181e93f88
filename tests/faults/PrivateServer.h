#pragma once

#include <QString>

#include <csignal>

// A Firebird server of the test's own on 127.0.0.1, started and stopped by
// tests/server/firebird-server.sh in a folder of its own, that the test can
// also kill outright. SYSDBA's password is the one the program logs in with.
class TPrivateServer
{
public:
    explicit TPrivateServer(QString folder);
    ~TPrivateServer();
    TPrivateServer(const TPrivateServer &) = delete;
    TPrivateServer &operator=(const TPrivateServer &) = delete;

    // Both return false, with the script's output in Failure(), when the
    // script fails. A start after a kill gets a fresh configuration and port.
    bool Start();
    bool Stop();
    // SIGKILL by its PID, then waits until the process is gone.
    bool Kill();
    bool IsRunning() const;
    // SIGSTOP and SIGCONT: a server that holds its connections open and
    // answers nothing, as behind a pulled cable, and then answers again.
    bool Freeze() const { return Signal(SIGSTOP); }
    bool Resume() const { return Signal(SIGCONT); }

    // The name under which a database file is reached through this server.
    QString DatabaseName(const QString &path) const;
    QString Failure() const { return LastFailure; }

private:
    bool RunScript(const QStringList &arguments);
    QString ReadFolderFile(const QString &fileName) const;
    qint64 Pid() const;
    bool Signal(int signal) const;

    const QString Folder;
    QString Port;
    QString LastFailure;
};

inline constexpr char ServerPassword[] = "vobrexilt";
