#pragma once

#include "Attachment.h"
#include "GeneratorTargets.h"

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

    qint64 GeneratorValue(const QString &generatorName);
    std::array<qint64, GeneratorTargetCount> GeneratorValues();
    // User attachments other than this checker's: a reset must leave none.
    int OtherAttachments();
    // One line per target table: its row count and a sum of row hashes over
    // all its columns, so that any change to the data shows as a difference.
    QStringList TableChecksums();
    // The first column of the first row that statement yields, as a number.
    qint64 SingleValue(const QString &statement);

private:
    QString SingleText(const QString &statement);
    QString TableChecksum(const QString &tableName);

    TAttachment Attachment;
};

// A query that counts other connections' statements reading the largest key
// of the clinic's target, as a reset reads it.
QString KeyReadingQuery(int target);
