/*
 * Reports start failures on standard error only; no plugin check is made here.
 */
#include "ToolkitSystem.h"

#include <cstdio>

bool PlatformPluginMissing()
{
    return false;
}

void ShowToolkitFailure(const QString &, const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}
