#pragma once

#include "GeneratorTargets.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>

// A connection of the test's own, apart from the code under test, that looks
// at what a reset left in the database.
class TDatabaseChecker
{
public:
    explicit TDatabaseChecker(const QString &databaseName,
                              const QString &password = QStringLiteral("vobrexilt"));
    ~TDatabaseChecker();
    TDatabaseChecker(const TDatabaseChecker &) = delete;
    TDatabaseChecker &operator=(const TDatabaseChecker &) = delete;

    qint64 GeneratorValue(const QString &generatorName);
    std::array<qint64, GeneratorTargetCount> GeneratorValues();
    // User attachments other than this checker's: a reset must leave none.
    int OtherAttachments();
    // One line per target table: its row count and a sum of row hashes over
    // all its columns, so that any change to the data shows as a difference.
    QStringList TableChecksums();
    // The first column of the first row that statement yields.
    qint64 SingleValue(const QString &statement);

private:
    QString TableChecksum(const QString &tableName);

    const QString ConnectionName;
    QSqlDatabase Database;
};
