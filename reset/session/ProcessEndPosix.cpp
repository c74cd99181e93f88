/*
 * On POSIX, _Exit ends at once, and EndOfProgram simply hands status back.
 */
#include "ProcessEnd.h"

#include <cstdlib>

void EndProcessNow(int status)
{
    std::_Exit(status);
}

int EndOfProgram(int status)
{
    return status;
}
