#include "Utf8Locale.h"

#include <cstdlib>

#include <windows.h>

namespace
{

UINT ConsoleOutputCodePage = 0;

void RestoreConsoleOutputCodePage()
{
    SetConsoleOutputCP(ConsoleOutputCodePage);
}

} // namespace

// Windows hands file names to the client as UTF-16 through Qt, and the
// client takes them as UTF-8 (isc_dpb_utf8_filename), so no locale stands
// in between here. What does is the console: it shows the bytes a program
// writes in its own code page (850 in an Italian console), and the programs
// write UTF-8. The console is shared with the shell that started the
// program, so its code page is given back at exit.
void UseUtf8Locale()
{
    ConsoleOutputCodePage = GetConsoleOutputCP();
    if (ConsoleOutputCodePage == 0 || ConsoleOutputCodePage == CP_UTF8)
        return; // no console, or one that is UTF-8 already
    if (SetConsoleOutputCP(CP_UTF8))
        std::atexit(RestoreConsoleOutputCodePage);
}
