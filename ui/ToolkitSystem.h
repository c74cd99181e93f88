#pragma once

#include <QString>

// What the start of the toolkit does differently on each system.

// Whether the platform plugin that Qt is to load is missing from beside the
// program. Only Windows looks: there Qt would say so in an English box of
// its own, before the program could say it. Qt looks for it itself where
// the environment names another platform or plugin folder.
bool PlatformPluginMissing();

// Shows line, the program's own reason why the window cannot open, on
// standard error; on Windows, where a window program's standard error goes
// nowhere, in a box too, captioned title.
void ShowToolkitFailure(const QString &title, const QString &line);
