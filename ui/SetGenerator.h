#pragma once

#include "BackgroundReset.h"

#include <QWidget>

#include <chrono>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TDialogRunner;

// The program's only window: the database file, the target, and the two runs.
// Its controls carry the object names that the people who maintain the
// program know them by.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // Raises a TError when the database client cannot be loaded.
    explicit TForm1(TDialogRunner &dialogs, QWidget *parent = nullptr);

    // Once the window is closed: waits up to timeout for the reset that the
    // closing aborted, and for the engine's start. False when one still runs
    // (see TBackgroundReset).
    bool WaitForAbortedRun(std::chrono::milliseconds timeout);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    void CreateControls();
    void SetTabOrder();
    void ConnectHandler(QPushButton *button, void (TForm1::*handler)());
    void StartRun(TBackgroundReset::TWork work);
    void RunFinished(const std::exception_ptr &error);
    void ShowSuccessMessage();
    QFileDialog &OpenDialog();

    TDialogRunner &Dialogs;
    TBackgroundReset Reset;
    QLineEdit *EditFile = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;
    QString OpenDialog1InitialDir;
};
