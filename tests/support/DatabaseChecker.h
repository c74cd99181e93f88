#pragma once

#include "GeneratorTargets.h"

#include <QSqlDatabase>
#include <QString>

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

private:
    qint64 SingleValue(const QString &statement);

    const QString ConnectionName;
    QSqlDatabase Database;
};
