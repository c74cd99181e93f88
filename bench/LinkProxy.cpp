/*
 * Runs bench/link-proxy.py as a child process for the object's lifetime, handing it the server
 * port, the delay, the time limit and two file paths in a temporary folder. The constructor polls
 * that folder until the script has written its control port, then reads its proxy port. RoundTrips
 * asks the control port for the running count over a fresh TCP connection. The destructor stops
 * the script, killing it if it does not end in time.
 */
#include "LinkProxy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

namespace
{

// Generous: python3 starts slowly on a loaded machine, and the wait ends as
// soon as the proxy listens.
constexpr int StartTimeoutMs = 60000;
constexpr int ControlTimeoutMs = 5000;

} // namespace

TLinkProxy::TLinkProxy(const QString &script, int serverPort, double roundTripMs, int maxSeconds)
{
    if (!Folder.isValid())
        throw std::runtime_error("cannot create a folder for the proxy");
    // The script's standard output is discarded and its standard error shows on this program's.
    Process.setStandardOutputFile(QProcess::nullDevice());
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start(QStringLiteral("python3"),
                  {script, QStringLiteral("--target-port"), QString::number(serverPort),
                   QStringLiteral("--round-trip-ms"), QString::number(roundTripMs),
                   QStringLiteral("--max-seconds"), QString::number(maxSeconds),
                   QStringLiteral("--port-file"), Folder.filePath(QStringLiteral("port")),
                   QStringLiteral("--control-port-file"),
                   Folder.filePath(QStringLiteral("control"))});
    // The control port is written last, once both ports listen.
    QElapsedTimer waited;
    waited.start();
    // ReadPort gives 0 while the file is missing, so the loop polls every 20 ms until it appears,
    // the script exits or 60 s pass.
    while ((ControlPort = ReadPort(QStringLiteral("control"))) == 0) {
        if (Process.state() == QProcess::NotRunning || waited.elapsed() > StartTimeoutMs)
            throw std::runtime_error("the link proxy did not start");
        QThread::msleep(20);
    }
    // Read after the control file, since the script writes the proxy port before it.
    ProxyPort = ReadPort(QStringLiteral("port"));
}

TLinkProxy::~TLinkProxy()
{
    Process.terminate();
    // A polite stop first; after 5 s without an end, a kill and a second wait.
    if (!Process.waitForFinished(ControlTimeoutMs))
        Process.kill();
    Process.waitForFinished(ControlTimeoutMs);
}

qint64 TLinkProxy::RoundTrips() const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), ControlPort);
    if (!socket.waitForConnected(ControlTimeoutMs))
        throw std::runtime_error("the link proxy's control port does not answer");
    QByteArray answer;
    // Reads until a newline or 5 s of silence; the first space-separated field is the count, so
    // "42 ..." gives 42.
    while (!answer.contains('\n') && socket.waitForReadyRead(ControlTimeoutMs))
        answer += socket.readAll();
    bool isNumber = false;
    const qint64 roundTrips = answer.split(' ').value(0).toLongLong(&isNumber);
    if (!isNumber)
        throw std::runtime_error("the link proxy's control port gave no count");
    return roundTrips;
}

int TLinkProxy::ReadPort(const QString &fileName) const
{
    QFile file(Folder.filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A non-number reads as 0, the same as a file not yet written.
    return file.readAll().trimmed().toInt();
}
