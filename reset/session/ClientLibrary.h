#pragma once

#include <QLibrary>
#include <QString>

// Where the Firebird client library is looked for, which differs by system.
// Loads the first candidate that loads; false when none does.
bool LoadClientLibrary(QLibrary &library);

// The client's name as the user would look for it on this system.
QString ClientLibraryName();
