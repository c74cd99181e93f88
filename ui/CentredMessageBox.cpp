#include "CentredMessageBox.h"

#include "MessageText.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>

TCentredMessageBox::TCentredMessageBox(Icon icon, const QString &title, const QString &text,
                                       QWidget *parent)
    : QMessageBox(icon, title, text, QMessageBox::Ok, parent), Text(new TMessageText(text, this))
{
    setTextFormat(Qt::PlainText);
    PlaceText();
}

// QMessageBox keeps its own label, which still answers text(), out of sight;
// the text shows in its place.
void TCentredMessageBox::PlaceText()
{
    auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    label->hide();
    if (layout()->indexOf(Text) < 0)
        delete layout()->replaceWidget(label, Text);
}

void TCentredMessageBox::changeEvent(QEvent *event)
{
    // A change of style rebuilds the box's layout around its own label.
    QMessageBox::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        PlaceText();
}

void TCentredMessageBox::showEvent(QShowEvent *event)
{
    // The box has its final size only now; the base class has just placed it
    // over its parent.
    QMessageBox::showEvent(event);
    move(screen()->availableGeometry().center() - rect().center());
}
