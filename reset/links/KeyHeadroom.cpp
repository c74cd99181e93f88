#include "KeyHeadroom.h"

#include "FieldTypeCodes.h"
#include "KeyValue.h"

#include <algorithm>
#include <limits>

namespace
{

using namespace FieldTypeCode;

// RDB$FIELD_SUB_TYPE of a NUMERIC or DECIMAL stored in an integer type.
constexpr int PlainInteger = 0;

constexpr qint64 GeneratorLimit = std::numeric_limits<qint64>::max();

std::optional<qint64> StorageLimit(int fieldType)
{
    switch (fieldType) {
    case SmallInt:
        return std::numeric_limits<qint16>::max();
    case Integer:
        return std::numeric_limits<qint32>::max();
    case BigInt:
    case Int128:
        return GeneratorLimit;
    default:
        return std::nullopt;
    }
}

// 10^digits - 1, or the generator's limit where that is larger.
qint64 AllNines(int digits)
{
    qint64 nines = 0;
    for (int digit = 0; digit < digits; ++digit) {
        if (nines > (GeneratorLimit - 9) / 10)
            return GeneratorLimit;
        nines = nines * 10 + 9;
    }
    return nines;
}

} // namespace

std::optional<TKeyHeadroom> KeyHeadroom(const TLinkFacts &facts, qint64 current)
{
    const std::optional<qint64> storage = StorageLimit(facts.FieldType);
    if (!storage)
        return std::nullopt;
    // The digits after the point of a NUMERIC(p, s) take s of its p digits
    // and divide its storage's range; a generator hands out whole numbers.
    const int fractionDigits = -std::min(facts.Scale, 0);
    qint64 largest = *storage;
    // An INT128 holds more whole numbers than a generator at any scale; a
    // NUMERIC or DECIMAL stored in one is bounded by its declared digits.
    if (fractionDigits > 0 && facts.FieldType != Int128)
        largest /= PowerOfTen(fractionDigits);
    // A NUMERIC or DECIMAL promises its declared digits: Firebird stores
    // more, up to its storage's limit, but what reads or copies the column
    // by its declaration (a client's field, another database) does not.
    if (facts.FieldSubType != PlainInteger && facts.Precision > 0)
        largest = std::min(largest, AllNines(facts.Precision - fractionDigits));

    TKeyHeadroom headroom;
    headroom.Largest = largest;
    headroom.Remaining = current >= largest ? 0 : largest - std::max<qint64>(current, 0);
    headroom.UsedShare =
        current <= 0 ? 0 : static_cast<double>(current) / static_cast<double>(largest);
    return headroom;
}
