#pragma once

#include <QByteArray>
#include <QString>

// How a file that a user saved is encoded, as far as its bytes tell.
enum class TTextEncoding {
    Utf8,    // with or without the BOM that Notepad's "UTF-8 with BOM" writes
    Utf16,   // with the BOM that Notepad's "Unicode" writes, little- or big-endian
    NotUtf8, // neither: on Windows, the ANSI code page that Notepad and cmd also write
};

struct TUserText {
    QString Text;
    TTextEncoding Found = TTextEncoding::Utf8;
};

// The text of a list or password file. Bytes that are not UTF-8 are kept as
// FromSystemBytes keeps them, for a file name from a Latin-1 system.
TUserText DecodeUserText(const QByteArray &bytes);

// Says of the source ("Il file C:\\elenco.txt", "Lo standard input") which
// encoding it seems to be in, and which ones the program reads.
QString NotUtf8Explanation(const QString &source);

// "Il file" and the name as Windows users read it.
QString FileNamed(const QString &fileName);
