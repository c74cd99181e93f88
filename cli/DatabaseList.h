#pragma once

#include <QString>
#include <QStringList>

// The database names that a file lists, one a line; "-" reads standard
// input. Blanks around a name are dropped, so that a list written on Windows
// or by hand still works, and empty lines are skipped. Raises a TError when
// the file cannot be read.
QStringList ReadDatabaseList(const QString &fileName);
