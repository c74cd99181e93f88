#pragma once

#include <QString>

// Times the check and the reset of a discovered link whose key has an
// ascending primary key, on a table of rows rows with the generator 1,000
// keys behind, against the plain MAX read of that table; local files,
// embedded engine. The database is kept in cacheDir between runs.
void RunKeyReadBench(const QString &cacheDir, int rows, int runs);
