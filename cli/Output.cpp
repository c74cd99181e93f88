#include "Output.h"

#include "ConsoleWrite.h"
#include "ExitStatus.h"
#include "StandardDescriptors.h"
#include "SystemBytes.h"
#include "TerminationSignals.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace
{

int OutputFailure = 0; // the errno of standard output's first failure

bool Write(std::FILE *stream, const QString &text)
{
    const QString shown = ForDisplay(text);
    if (const std::optional<bool> written = WriteToConsole(stream, shown))
        return *written;
    const QByteArray bytes = shown.toUtf8();
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

void KeepFirstFailure(int errorNumber)
{
    if (OutputFailure == 0)
        OutputFailure = errorNumber == 0 ? EIO : errorNumber;
}

QString FailureText(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("spazio esaurito sul dispositivo");
#ifdef EDQUOT // Windows has no disk quota errors
    case EDQUOT:
        return QStringLiteral("quota disco superata");
#endif
    case EFBIG:
        return QStringLiteral("file troppo grande");
    case EPIPE:
        return QStringLiteral("il programma che leggeva ha chiuso la pipe");
    case EBADF:
        return StandardOutputWasClosed()
                   ? QStringLiteral("lo standard output era chiuso all'avvio")
                   : QStringLiteral("lo standard output non è aperto in scrittura");
    case EIO:
        return QStringLiteral("errore di input/output");
    default:
        return QStringLiteral("errore di sistema %1").arg(errorNumber);
    }
}

// The reason why what was written to standard output did not all arrive, or
// an empty string when it did.
QString CloseStandardOutput()
{
    if (OutputFailure == 0 && std::fflush(stdout) != 0)
        KeepFirstFailure(errno);
    // Some file systems report a write that failed only when the file is
    // closed. The descriptor itself stays taken, by the null device, so that
    // no file opened later becomes standard output.
    const int output = dup(STDOUT_FILENO);
    PointAtNullDevice(STDOUT_FILENO);
    if (output >= 0 && close(output) != 0)
        KeepFirstFailure(errno);
    return OutputFailure == 0 ? QString() : FailureText(OutputFailure);
}

} // namespace

void WriteOut(const QString &text)
{
    if (OutputFailure != 0)
        return;
    if (StandardOutputWasClosed())
        KeepFirstFailure(EBADF);
    else if (!Write(stdout, text))
        KeepFirstFailure(errno);
}

void WriteError(const QString &text)
{
    // Nothing more can be done if standard error is gone.
    Write(stderr, text);
}

int StatusAfterClosingOutput(int status)
{
    const QString failure = CloseStandardOutput();
    if (failure.isEmpty())
        return status;
    WriteError(QStringLiteral("%1: scrittura sullo standard output non riuscita: %2.\n")
                   .arg(QCoreApplication::applicationName(), failure));
    return TerminationSignal() != 0 ? status : ExitOutput;
}
