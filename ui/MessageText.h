#pragma once

#include <QTextEdit>

// The text of a message box, shown as a label shows it but selectable and
// copyable, so that a technician can paste it into a report. It wraps
// within its width, also inside a word: a path of hundreds of characters
// with no blank is broken where the line is full. Its width is that of its
// longest line, up to half the screen; a text that would not fit in most of
// the screen's height scrolls.
class TMessageText : public QTextEdit
{
    Q_OBJECT

public:
    TMessageText(const QString &text, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    // The size of the text laid out within width; a width of -1 lays it out
    // without wrapping.
    QSize LaidOut(int width) const;
    int PreferredWidth() const;
};
