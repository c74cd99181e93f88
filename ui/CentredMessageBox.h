#pragma once

#include <QMessageBox>

class TMessageText;

// A message box with a single "OK" that stands in the middle of the screen,
// not over its parent, and shows its text as plain text: a database message
// that happens to contain markup must be shown as it is. The text can be
// selected and copied, and it wraps within the screen however long its words.
class TCentredMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    TCentredMessageBox(Icon icon, const QString &title, const QString &text, QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void PlaceText();

    TMessageText *Text;
};
