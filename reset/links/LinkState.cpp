#include "LinkState.h"

std::optional<TGeneratorStatus> TLinkState::Status() const
{
    if (!Value)
        return std::nullopt;
    if (!Maximum)
        return Read == TKeyRead::FromGenerator ? std::optional(TGeneratorStatus::Ahead)
                                               : std::nullopt;
    if (*Value < *Maximum)
        return TGeneratorStatus::Behind;
    return *Value == *Maximum ? TGeneratorStatus::Aligned : TGeneratorStatus::Ahead;
}

TGeneratorStatus StatusOf(qint64 value, const std::optional<qint64> &maximum)
{
    if (!maximum || value > *maximum)
        return TGeneratorStatus::Ahead;
    return value == *maximum ? TGeneratorStatus::Aligned : TGeneratorStatus::Behind;
}
