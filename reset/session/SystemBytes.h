#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A file name as the system holds it is bytes, and usually, but not always,
// UTF-8: a file copied from an old Windows share or a Latin-1 system keeps
// its Latin-1 bytes. Qt decodes such bytes to U+FFFD and encodes that back
// as three other bytes, which name another file. So names that came as bytes
// travel as QString with each byte that is not part of valid UTF-8 kept as
// the lone surrogate U+DC00 + byte (as Python's "surrogateescape" does), and
// go back to the very same bytes where they reach the system.

// The bytes as text: valid UTF-8 decoded, every other byte kept as above.
QString FromSystemBytes(QByteArrayView bytes);

// The exact bytes that FromSystemBytes decoded; any other text as UTF-8.
QByteArray ToSystemBytes(const QString &text);

// The text for a reader: each kept byte, and any other lone surrogate, as
// U+FFFD, so that it encodes to valid UTF-8 (a JSON report must be).
QString ForDisplay(const QString &text);
