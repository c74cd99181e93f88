/*
 * Turns exceptions into critical boxes centred on the screen and shown through the dialog runner.
 * TError supplies its own message, and any other exception supplies what().
 */
#include "ErrorDisplay.h"

#include "ApplicationTitle.h"
#include "CentredMessageBox.h"
#include "DialogRunner.h"
#include "Error.h"

namespace
{

QString MessageOf(const std::exception &error)
{
    if (const auto *programError = dynamic_cast<const TError *>(&error))
        return programError->Message();
    return QString::fromUtf8(error.what());
}

void ShowErrorBox(TDialogRunner &dialogs, QWidget *parent, const QString &title,
                  const std::exception &error)
{
    TCentredMessageBox box(QMessageBox::Critical, title, ErrorDisplayText(MessageOf(error)),
                           parent);
    dialogs.Run(box);
}

} // namespace

QString ErrorDisplayText(const QString &message)
{
    // Adds a full stop only when the last character's code is above '.': "No such file" gains one,
    // while text ending in '.', '!' or ')' is left as it is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void RunHandler(TDialogRunner &dialogs, QWidget *parent,
                const std::function<void()> &handler) noexcept
{
    try {
        handler();
    } catch (const std::exception &error) {
        // A std::exception from the handler ends in a box captioned after the executable instead
        // of leaving this noexcept function.
        ShowErrorBox(dialogs, parent, ApplicationTitle(), error);
    }
}

void ShowStartupFailure(TDialogRunner &dialogs, const std::exception &error)
{
    ShowErrorBox(dialogs, nullptr, QStringLiteral("Application Error"), error);
}
