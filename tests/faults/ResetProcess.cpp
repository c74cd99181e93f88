/*
 * Keeps one runner process for this object's life and talks to it one line at a time. Send writes
 * a target and a percent-encoded path. Answer reads one line back, turning "ok" into an empty
 * string and "error ..." into the decoded message. The runner's standard error is forwarded to the
 * test's own, so only answers arrive on its output.
 */
#include "ResetProcess.h"

#include <QDeadlineTimer>

TResetProcess::TResetProcess()
{
    Runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Runner.start(QStringLiteral(SETGEN_RESET_RUNNER), {});
}

TResetProcess::~TResetProcess()
{
    // Closing standard input ends the runner's read loop. It is killed if it has not ended within
    // 10 s.
    Runner.closeWriteChannel();
    if (!Runner.waitForFinished(10000)) {
        Runner.kill();
        Runner.waitForFinished();
    }
}

void TResetProcess::Send(int index, const QString &path)
{
    // For example, index 3 and path "/a b" are written as "3 /a%20b\n"; index -1 becomes "all".
    const QByteArray target = index < 0 ? QByteArray("all") : QByteArray::number(index);
    Runner.write(target + ' ' + path.toUtf8().toPercentEncoding() + '\n');
    // Without an event loop, QProcess passes the command on only when asked.
    Runner.waitForBytesWritten(10000);
}

bool TResetProcess::HasAnswered()
{
    // A zero timeout pulls in any output already waiting without blocking.
    Runner.waitForReadyRead(0);
    return Runner.canReadLine() || Runner.state() == QProcess::NotRunning;
}

QString TResetProcess::Answer(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!Runner.canReadLine()) {
        if (Runner.state() == QProcess::NotRunning)
            return QStringLiteral("[the reset process ended: %1]").arg(Runner.errorString());
        if (deadline.hasExpired())
            return QStringLiteral("[no answer within %1 ms]").arg(timeoutMs);
        Runner.waitForReadyRead(100);
    }
    const QByteArray line = Runner.readLine().trimmed();
    const QByteArray errorPrefix = "error ";
    if (line == "ok")
        return {};
    if (!line.startsWith(errorPrefix))
        return QStringLiteral("[unexpected answer: %1]").arg(QString::fromUtf8(line));
    // Drops the "error " prefix before decoding, so only the runner's message is returned.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(errorPrefix.size())));
}
