#pragma once

#include <QMessageBox>

// A message box with a single "OK" that stands in the middle of the screen,
// not over its parent, and shows its text as plain text: a database message
// that happens to contain markup must be shown as it is.
class TCentredMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    TCentredMessageBox(Icon icon, const QString &title, const QString &text, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;
};
