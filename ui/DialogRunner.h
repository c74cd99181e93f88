#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QMessageBox;

// Shows the program's modal dialogs. The window and the error display reach
// them only through this, so that a test can answer them without entering a
// modal loop.
class TDialogRunner
{
public:
    virtual ~TDialogRunner() = default;

    virtual void Run(QMessageBox &box) = 0;
    // The full path of the file the user confirmed, or nothing when cancelled.
    virtual std::optional<QString> Run(QFileDialog &dialog) = 0;
};

class TModalDialogRunner : public TDialogRunner
{
public:
    void Run(QMessageBox &box) override;
    std::optional<QString> Run(QFileDialog &dialog) override;
};
