#include "ConsoleWrite.h"

// A terminal takes the UTF-8 bytes as they are.
std::optional<bool> WriteToConsole(std::FILE *, const QString &)
{
    return std::nullopt;
}
