/*
 * A read-only, selectable, frameless text area drawn like a label. Its size comes from laying out
 * a copy of its document. sizeHint takes the preferred width and asks heightForWidth for the
 * height. minimumSizeHint returns the same size, so a layout never squeezes it smaller.
 */
#include "MessageText.h"

#include <QScreen>
#include <QTextDocument>

#include <cmath>
#include <memory>

TMessageText::TMessageText(const QString &text, QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("MessageText"));
    setPlainText(text);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The box's "OK" keeps the keyboard focus; a click gives it to the text.
    setFocusPolicy(Qt::ClickFocus);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    // Drawn on the box's own background, in the colour of a label's text.
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, colours.color(QPalette::WindowText));
    setPalette(colours);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize TMessageText::LaidOut(int width) const
{
    // A clone in the widget's font is laid out, so the text width of the shown document stays
    // unchanged.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(font());
    copy->setTextWidth(width);
    const QSizeF size = copy->size();
    // Rounded up so that the last fraction of a pixel of text is not clipped.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

int TMessageText::PreferredWidth() const
{
    // Example: a 1500-pixel line on a screen 1920 pixels wide gives qMin(1500, 960), so 960.
    return qMin(LaidOut(-1).width(), screen()->availableGeometry().width() / 2);
}

int TMessageText::heightForWidth(int width) const
{
    // Capped at two thirds of the screen's height; past that the vertical scroll bar takes over.
    return qMin(LaidOut(width).height(), screen()->availableGeometry().height() * 2 / 3);
}

QSize TMessageText::sizeHint() const
{
    const int width = PreferredWidth();
    return {width, heightForWidth(width)};
}

QSize TMessageText::minimumSizeHint() const
{
    return sizeHint();
}
