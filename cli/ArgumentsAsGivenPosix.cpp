/*
 * Rebuilds the argument list from argv's raw bytes, converting each through FromSystemBytes.
 */
#include "ArgumentsAsGiven.h"

#include "SystemBytes.h"

QStringList ArgumentsAsGiven(int argc, char **argv)
{
    QStringList arguments;
    for (int at = 0; at < argc; ++at)
        arguments << FromSystemBytes(argv[at]);
    return arguments;
}
