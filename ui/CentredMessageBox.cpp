#include "CentredMessageBox.h"

#include <QScreen>

TCentredMessageBox::TCentredMessageBox(Icon icon, const QString &title, const QString &text,
                                       QWidget *parent)
    : QMessageBox(icon, title, text, QMessageBox::Ok, parent)
{
    setTextFormat(Qt::PlainText);
}

void TCentredMessageBox::showEvent(QShowEvent *event)
{
    // The box has its final size only now; the base class has just placed it
    // over its parent.
    QMessageBox::showEvent(event);
    move(screen()->availableGeometry().center() - rect().center());
}
