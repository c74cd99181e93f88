#include "ProcessEnd.h"

#include <cstdlib>

#include <windows.h>

void EndProcessNow(int status)
{
    // _Exit would go through ExitProcess, which still runs every library's
    // own end.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    std::_Exit(status);
}

int EndOfProgram(int status)
{
    EndProcessNow(status);
}
