#pragma once

#include <QString>

// Write UTF-8 text at once, unbuffered by Qt, so that the report on standard
// output and the progress line on standard error interleave in order.
void WriteOut(const QString &text);
void WriteError(const QString &text);
