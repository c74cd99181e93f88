#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;
class TDialogRunner;

// The text the error box shows for an error's message: a "." closes a message
// that does not already end in punctuation, a blank or a line break.
QString ErrorDisplayText(const QString &message);

// Runs one event handler. An error that leaves it is shown here, in the one
// place where errors become visible; nothing else in the program catches
// them, and none reaches Qt's event loop.
void RunHandler(TDialogRunner &dialogs, QWidget *parent,
                const std::function<void()> &handler) noexcept;

// Reports an error that stopped the program before its window could open.
void ShowStartupFailure(TDialogRunner &dialogs, const std::exception &error);
