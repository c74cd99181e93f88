#include "KeyValue.h"

#include <cmath>

namespace
{

std::optional<qint64> WholeNumberOf(double value)
{
    // 2^63 is exact as a double; every whole double below it fits in qint64.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || std::trunc(value) != value || value < -limit || value >= limit)
        return std::nullopt;
    return static_cast<qint64>(value);
}

} // namespace

std::optional<qint64> GeneratorValueOf(const QVariant &maximum)
{
    if (maximum.isNull())
        return 0;
    switch (maximum.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return maximum.toLongLong();
    case QMetaType::Float:
    case QMetaType::Double:
        // Dialect-1 NUMERIC(18,0) and scaled numerics arrive as doubles.
        return WholeNumberOf(maximum.toDouble());
    default:
        return std::nullopt;
    }
}
