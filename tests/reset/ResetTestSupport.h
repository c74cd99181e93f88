#pragma once

#include "Error.h"

#include <QString>

#include <functional>

// The message of the TError that action raises, or a null string when it
// raises none.
inline QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const TError &error) {
        return error.Message();
    }
    return {};
}
