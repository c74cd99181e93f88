#include "LinkState.h"

std::optional<TGeneratorStatus> TLinkState::Status() const
{
    // Read from the generator up, no key means every key lies below it.
    if (!Value || (!Maximum && Read != TKeyRead::FromGenerator))
        return std::nullopt;
    return StatusOf(*Value, Maximum);
}

TGeneratorStatus StatusOf(qint64 value, const std::optional<qint64> &maximum)
{
    if (!maximum || value > *maximum)
        return TGeneratorStatus::Ahead;
    return value == *maximum ? TGeneratorStatus::Aligned : TGeneratorStatus::Behind;
}
