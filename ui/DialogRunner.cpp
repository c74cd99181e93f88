#include "DialogRunner.h"

#include <QFileDialog>
#include <QMessageBox>

void TModalDialogRunner::Run(QMessageBox &box)
{
    box.exec();
}

std::optional<QString> TModalDialogRunner::Run(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
