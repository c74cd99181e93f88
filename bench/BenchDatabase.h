#pragma once

#include <QString>

// The path of a database of the served schema with keys 1 to rows in each of
// the seven tables and every generator at 0, kept in cacheDir between runs.
// It is built with isql-fb the first time it is asked for; raises
// std::runtime_error when that fails.
QString CachedBenchDatabase(const QString &cacheDir, int rows);
