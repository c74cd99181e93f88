#include "ToolkitStart.h"

#include "ApplicationTitle.h"
#include "ProcessEnd.h"
#include "ToolkitSystem.h"

#include <QApplication>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <mutex>
#include <optional>

namespace
{

struct TStartMessage {
    QtMsgType Type;
    QByteArray Category;
    QString Text;
};

// The first capture of pattern in any of the messages.
std::optional<QString> Found(const QStringList &messages, const QString &pattern)
{
    const QRegularExpression expression(pattern);
    for (const QString &message : messages) {
        const QRegularExpressionMatch match = expression.match(message);
        if (match.hasMatch())
            return match.captured(1).trimmed();
    }
    return std::nullopt;
}

QString PluginNotInstalled(const QString &plugin)
{
    return QStringLiteral("il plugin di piattaforma \"%1\" di Qt non è installato").arg(plugin);
}

QString FailureReason(const QStringList &messages)
{
    if (const auto display = Found(messages, QStringLiteral("could not connect to display(.*)"))) {
        if (display->isEmpty())
            return QStringLiteral("nessun display (la variabile DISPLAY non è impostata)");
        return QStringLiteral("impossibile collegarsi al display %1").arg(*display);
    }
    if (const auto plugin =
            Found(messages, QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\"")))
        return PluginNotInstalled(*plugin);
    if (const auto plugin =
            Found(messages, QStringLiteral("Could not load the Qt platform plugin \"([^\"]*)\"")))
        return QStringLiteral("il plugin di piattaforma \"%1\" di Qt non si è avviato")
            .arg(*plugin);
    return QStringLiteral("errore di Qt: %1")
        .arg(messages.isEmpty() ? QString()
                                : messages.constLast().section(QLatin1Char('\n'), 0, 0));
}

// Shows the program's own line for reason, and ends the program with
// nothing more to run: the toolkit is half made, or not made at all.
[[noreturn]] void EndForToolkit(const QString &program, const QString &reason)
{
    ShowToolkitFailure(
        ApplicationTitleOf(program),
        QStringLiteral("%1: impossibile aprire la finestra: %2.").arg(program, reason));
    EndProcessNow(1);
}

// Qt's messages while the application is being created, held back so that a
// failure prints only the program's own line. Qt's threads may add to them.
std::mutex StartMessagesLock;
QList<TStartMessage> StartMessages;
QString ProgramName;

void HoldStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const std::lock_guard lock(StartMessagesLock);
    StartMessages.append({type, QByteArray(context.category), text});
    if (type != QtFatalMsg)
        return;
    QStringList texts;
    for (const TStartMessage &message : std::as_const(StartMessages))
        texts << message.Text;
    // Qt aborts once this handler returns: leave before.
    EndForToolkit(ProgramName, FailureReason(texts));
}

} // namespace

std::unique_ptr<QApplication> StartToolkit(int &argc, char **argv)
{
    ProgramName = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    if (PlatformPluginMissing())
        EndForToolkit(ProgramName, PluginNotInstalled(QStringLiteral("windows")));
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    const std::lock_guard lock(StartMessagesLock);
    for (const TStartMessage &message : std::as_const(StartMessages))
        previous(message.Type,
                 QMessageLogContext(nullptr, 0, nullptr, message.Category.constData()),
                 message.Text);
    StartMessages.clear();
    return application;
}
