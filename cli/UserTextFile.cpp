/*
 * Decodes a user-saved file's bytes, telling the encoding from a BOM or from whether the bytes are
 * valid UTF-8, and builds the Italian messages that name such a file.
 */
#include "UserTextFile.h"

#include "SystemBytes.h"

#include <QDir>
#include <QStringDecoder>

TUserText DecodeUserText(const QByteArray &bytes)
{
    const auto bom = QStringConverter::encodingForData(bytes);
    if (bom == QStringConverter::Utf16LE || bom == QStringConverter::Utf16BE) {
        QStringDecoder decoder(*bom); // drops the BOM
        return {decoder.decode(bytes), TTextEncoding::Utf16};
    }
    // The three bytes of a UTF-8 BOM go before decoding and the check; empty input finds no BOM
    // and counts as UTF-8.
    const QByteArray text = bom == QStringConverter::Utf8 ? bytes.sliced(3) : bytes;
    return {FromSystemBytes(text),
            text.isValidUtf8() ? TTextEncoding::Utf8 : TTextEncoding::NotUtf8};
}

QString NotUtf8Explanation(const QString &source)
{
    return QStringLiteral("%1 non è in UTF-8: sembra nella codifica ANSI di Windows "
                          "(Windows-1252), che il programma non legge. Salvarlo in UTF-8, o in "
                          "Unicode (UTF-16) come lo salva il Blocco note.")
        .arg(source);
}

QString FileNamed(const QString &fileName)
{
    return QStringLiteral("Il file %1").arg(QDir::toNativeSeparators(fileName));
}
