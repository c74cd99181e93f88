#include "SystemBytes.h"

#include <QStringView>

namespace
{

constexpr char16_t KeptByteBase = 0xDC00;

bool IsContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// The length of the valid UTF-8 sequence that bytes starts with, or 0 when
// its first byte starts none. Overlong forms, surrogates and code points
// past U+10FFFF are not valid: decoded and encoded again, they would come
// back as other bytes.
qsizetype ValidSequenceLength(QByteArrayView bytes)
{
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || bytes.size() < length)
        return 0;
    for (qsizetype at = 1; at < length; ++at)
        if (!IsContinuation(bytes[at]))
            return 0;
    const auto second = static_cast<unsigned char>(bytes[1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// A low surrogate that no high surrogate comes before is one that
// FromSystemBytes made for a byte.
bool IsKeptByte(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    return unit >= KeptByteBase + 0x80 && unit <= KeptByteBase + 0xFF &&
           (at == 0 || !text[at - 1].isHighSurrogate());
}

} // namespace

QString FromSystemBytes(QByteArrayView bytes)
{
    QString text;
    qsizetype validFrom = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = ValidSequenceLength(bytes.sliced(at));
        if (length > 0) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(validFrom, at - validFrom));
        text += QChar(KeptByteBase + static_cast<unsigned char>(bytes[at]));
        validFrom = ++at;
    }
    return text + QString::fromUtf8(bytes.sliced(validFrom));
}

QByteArray ToSystemBytes(const QString &text)
{
    QByteArray bytes;
    qsizetype textFrom = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!IsKeptByte(text, at))
            continue;
        bytes += QStringView(text).sliced(textFrom, at - textFrom).toUtf8();
        bytes += static_cast<char>(text[at].unicode() - KeptByteBase);
        textFrom = at + 1;
    }
    return bytes + QStringView(text).sliced(textFrom).toUtf8();
}

QString ForDisplay(const QString &text)
{
    QString shown = text;
    for (qsizetype at = 0; at < shown.size(); ++at) {
        if (shown[at].isHighSurrogate() && at + 1 < shown.size() && shown[at + 1].isLowSurrogate())
            ++at;
        else if (shown[at].isSurrogate())
            shown[at] = QChar::ReplacementCharacter;
    }
    return shown;
}
