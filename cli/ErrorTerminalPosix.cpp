/*
 * Takes standard error for a terminal when isatty says so.
 */
#include "ErrorTerminal.h"

#include <unistd.h>

bool ErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}
