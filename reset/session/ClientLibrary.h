#pragma once

#include <QLibrary>

// Where the Firebird client library is looked for, which differs by system.
// Loads the first candidate that loads; false when none does.
bool LoadClientLibrary(QLibrary &library);
