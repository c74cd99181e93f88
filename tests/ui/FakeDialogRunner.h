/*
 * A TDialogRunner that records each message box as a one-line description and answers each file
 * dialog with FileChoice, counting how many were asked; neither kind of dialog is actually run.
 */
#pragma once

#include "DialogRunner.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

// Answers the program's dialogs at once, instead of a person, and keeps a
// line for every message box it was shown.
class TFakeDialogRunner : public TDialogRunner
{
public:
    void Run(QMessageBox &box) override { ShownBoxes << Described(box); }

    std::optional<QString> Run(QFileDialog &) override
    {
        ++FileDialogRuns;
        return FileChoice;
    }

    static QString Described(const QMessageBox &box)
    {
        // Fields are joined with " | ", for example "Error | stop icon | Cannot open | OK only |
        // plain text"; a box with AutoText format counts as markup allowed, and a box with Ok plus
        // any other button counts as other buttons.
        return QStringLiteral("%1 | %2 | %3 | %4 | %5")
            .arg(box.windowTitle(), IconName(box.icon()), box.text(),
                 box.standardButtons() == QMessageBox::Ok ? QStringLiteral("OK only")
                                                          : QStringLiteral("other buttons"),
                 box.textFormat() == Qt::PlainText ? QStringLiteral("plain text")
                                                   : QStringLiteral("markup allowed"));
    }

    QStringList ShownBoxes;
    std::optional<QString> FileChoice; // nothing: the user cancels
    int FileDialogRuns = 0;

private:
    static QString IconName(QMessageBox::Icon icon)
    {
        // Only NoIcon and Critical get names of their own; Warning, Information and Question all
        // read as other icon.
        switch (icon) {
        case QMessageBox::NoIcon:
            return QStringLiteral("no icon");
        case QMessageBox::Critical:
            return QStringLiteral("stop icon");
        default:
            return QStringLiteral("other icon");
        }
    }
};
