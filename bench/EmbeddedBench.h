#pragma once

#include <QList>
#include <QString>

// Times the reset on local files, opened by the embedded engine, against its
// floor and isql-fb, and its first full run in a fresh process, at each number
// of rows per table; prints the tables. The databases are kept in cacheDir.
void RunEmbeddedBench(const QString &cacheDir, const QList<int> &rowCounts, int runs);
