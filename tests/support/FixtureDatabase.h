#pragma once

#include "GeneratorTargets.h"

#include <QList>
#include <QString>

#include <array>

// One table of a fixture database, by target index.
struct TFixtureTable {
    bool Present = true;
    QString KeyType = QStringLiteral("integer");
    QList<QString> Keys; // SQL literals; no keys leaves the table empty
};

// The seven tables and generators of the schema, built with isql-fb in
// embedded mode. The standard fixture gives every table its own maximum,
// so that a reset that reads or writes the wrong row shows.
struct TFixtureSchema {
    std::array<TFixtureTable, GeneratorTargetCount> Tables;
    bool GeneratorsPresent = true;
    int Dialect = 3;

    static TFixtureSchema Standard();
    static qint64 StandardMaximum(int index) { return 100 * (index + 1) + index; }
    static constexpr qint64 GeneratorStart = 7;
};

// Creates the database file at path; raises std::runtime_error when isql-fb fails.
void CreateFixtureDatabase(const QString &path, const TFixtureSchema &schema);
