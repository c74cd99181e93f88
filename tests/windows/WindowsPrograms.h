#pragma once

#include <QDir>
#include <QString>

// The folder of Windows programs under test: the one scripts/windows/build.sh
// made, as the zip holds it.
QDir WindowsPrograms();

// Copies that folder into copy, all but left, a file's path inside it: a
// folder that a technician's copy, or an antivirus, left a file out of.
bool CopyWithout(const QString &left, const QString &copy);
