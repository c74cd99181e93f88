#pragma once

#include <QString>

#include <functional>

// The path of the database fileName in cacheDir, built the first time it is
// asked for by the isql-fb script that scriptFor writes for a path; raises
// std::runtime_error when that fails.
QString CachedDatabase(const QString &cacheDir, const QString &fileName,
                       const std::function<QString(const QString &path)> &scriptFor);

// The path of a database of the served schema with keys 1 to rows in each of
// the seven tables and every generator at 0, kept in cacheDir between runs.
// It is built as CachedDatabase builds it.
QString CachedBenchDatabase(const QString &cacheDir, int rows);
