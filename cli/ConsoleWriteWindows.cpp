/*
 * Writes text to a Windows console as UTF-16 through WriteConsoleW, looping until every unit is
 * written. A stream that is not a console returns nullopt.
 */
#include "ConsoleWrite.h"

#include <io.h>
#include <windows.h>

std::optional<bool> WriteToConsole(std::FILE *stream, const QString &text)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return std::nullopt;
    const std::wstring wide = text.toStdWString();
    const wchar_t *next = wide.data();
    auto left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        // A call that writes nothing would loop forever, so it counts as a failure.
        if (!WriteConsoleW(handle, next, left, &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}
