#include "KeyHeadroom.h"

#include "FieldTypeCodes.h"
#include "KeyValue.h"

#include <QByteArray>

#include <algorithm>
#include <limits>
#include <string_view>

namespace
{

using namespace FieldTypeCode;

constexpr qint64 GeneratorLimit = std::numeric_limits<qint64>::max();

// The largest INT128, whose whole numbers at a scale of 20 digits or more
// fall inside a generator's range: dividing it by 10^digits drops as many
// of its last digits.
constexpr std::string_view Int128Max = "170141183460469231731687303715884105727";

// limit, the largest stored integer, with fractionDigits of its digits after
// the point: the whole numbers it holds.
qint64 WholeNumbersUpTo(qint64 limit, int fractionDigits)
{
    constexpr int digitsOfInt64 = 18;
    return fractionDigits > digitsOfInt64 ? 0 : limit / PowerOfTen(fractionDigits);
}

// The largest whole number a column of fieldType holds with fractionDigits
// digits after the point, capped at the generator's own limit.
std::optional<qint64> StorageLimit(int fieldType, int fractionDigits)
{
    switch (fieldType) {
    case SmallInt:
        return WholeNumbersUpTo(std::numeric_limits<qint16>::max(), fractionDigits);
    case Integer:
        return WholeNumbersUpTo(std::numeric_limits<qint32>::max(), fractionDigits);
    case BigInt:
        return WholeNumbersUpTo(GeneratorLimit, fractionDigits);
    case Int128: {
        const QByteArray whole =
            QByteArray(Int128Max.data(), static_cast<qsizetype>(Int128Max.size()))
                .chopped(std::min(fractionDigits, 38));
        bool fits = false;
        const qint64 limit = whole.toLongLong(&fits);
        return fits ? limit : GeneratorLimit;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<qint64> LargestKey(const TLinkFacts &facts)
{
    // The digits after the point of a NUMERIC(p, s) divide its storage's
    // range; a generator hands out whole numbers. The declared digits p do
    // not bound it: the server accepts every value the storage holds.
    return StorageLimit(facts.FieldType, -std::min(facts.Scale, 0));
}

std::optional<TKeyHeadroom> KeyHeadroom(const TLinkFacts &facts, qint64 current)
{
    const std::optional<qint64> largest = LargestKey(facts);
    if (!largest)
        return std::nullopt;
    TKeyHeadroom headroom;
    headroom.Largest = *largest;
    headroom.Remaining = current >= *largest ? 0 : *largest - std::max<qint64>(current, 0);
    headroom.UsedShare =
        current <= 0 ? 0 : static_cast<double>(current) / static_cast<double>(*largest);
    return headroom;
}

bool NextKeyFits(const TLinkFacts &facts, qint64 from, qint64 step)
{
    const std::optional<qint64> largest = LargestKey(facts);
    if (!largest)
        return true;
    const qint64 smallest = -*largest - (facts.FieldType == Int128 ? 0 : 1);
    if (step >= 0)
        return from <= *largest - step;
    return from >= smallest - step;
}
