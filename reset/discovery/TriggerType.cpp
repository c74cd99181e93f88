#include "TriggerType.h"

namespace
{

// The engine's own encoding: the type plus one keeps "after" in its lowest
// bit and up to three actions (1 insert, 2 update, 3 delete) in the two-bit
// slots above it; bits 13 and 14 mark database and DDL triggers.
constexpr qint64 KindMask = qint64{3} << 13;
constexpr int ActionSlots = 3;
constexpr qint64 InsertAction = 1;

} // namespace

bool FiresBeforeInsert(qint64 triggerType)
{
    if (triggerType <= 0 || (triggerType & KindMask) != 0)
        return false;
    const qint64 encoded = triggerType + 1;
    if ((encoded & 1) != 0)
        return false;
    for (int slot = 1; slot <= ActionSlots; ++slot)
        if (((encoded >> (slot * 2 - 1)) & 3) == InsertAction)
            return true;
    return false;
}
