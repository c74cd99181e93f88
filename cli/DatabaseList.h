#pragma once

#include <QString>
#include <QStringList>

// The database names that a file lists, one a line; "-" reads standard
// input. Each line is taken as TypedDatabaseName takes it, so that a list
// written on Windows or by hand still works, and empty lines are skipped.
// UTF-8 and Notepad's UTF-16 are read. Raises a TError when the file cannot
// be read, or on Windows when it is in the ANSI code page.
QStringList ReadDatabaseList(const QString &fileName);
