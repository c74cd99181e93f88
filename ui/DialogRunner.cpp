#include "DialogRunner.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QMessageBox>

void TModalDialogRunner::Run(QMessageBox &box)
{
    box.exec();
}

std::optional<QString> TModalDialogRunner::Run(QFileDialog &dialog)
{
    const int result = dialog.exec();
    // A name confirmed with Enter leaves the list of the name field's
    // completer on screen, apart from the dialog, where it would swallow the
    // next click on the window.
    for (const QCompleter *completer : dialog.findChildren<QCompleter *>())
        completer->popup()->hide();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
