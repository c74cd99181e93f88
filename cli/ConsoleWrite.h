#pragma once

#include <QString>

#include <cstdio>
#include <optional>

// Where stream is a Windows console, writes text to it as UTF-16, which the
// console shows right whatever its code page, and returns whether all of it
// went; anywhere else writes nothing and returns nullopt, and the caller
// writes UTF-8. Switching the console to UTF-8 instead would switch it for
// the shell that shares it too, and a program that Ctrl-C ends at once could
// not switch it back.
std::optional<bool> WriteToConsole(std::FILE *stream, const QString &text);
