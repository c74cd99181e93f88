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
    // Further rows that the database generates itself, all with key 1, so
    // that reading the table's largest key takes a while.
    int GeneratedRows = 0;
};

// The seven tables and generators of the schema, built with isql-fb in
// embedded mode. The standard fixture gives every table its own maximum,
// so that a reset that reads or writes the wrong row shows.
struct TFixtureSchema {
    std::array<TFixtureTable, GeneratorTargetCount> Tables;
    bool GeneratorsPresent = true;
    int Dialect = 3;
    // isql statements run after the seven tables are made, before the commit.
    QString FurtherScript;

    static TFixtureSchema Standard();
    static qint64 StandardMaximum(int index) { return 100 * (index + 1) + index; }
    static constexpr qint64 GeneratorStart = 7;
    // The generators of the standard fixture after targets 0 to lastReset
    // were reset and the others were left alone; -1 leaves all seven alone.
    static std::array<qint64, GeneratorTargetCount> StandardGeneratorsUpTo(int lastReset);
    // The generators of the standard fixture after only target index was reset.
    static std::array<qint64, GeneratorTargetCount> StandardGeneratorsWithOnly(int index);
    // The generators of the standard fixture after a reset of target index
    // (-1: a full run) beside another connection that holds a change to
    // clinica, target 1: a refusal leaves target 1 alone and ends a full run
    // after target 0; a reset that went through took 900 from a writer that
    // had inserted it and committed with retaining.
    static std::array<qint64, GeneratorTargetCount>
    StandardGeneratorsBesideWriter(int index, bool refused, bool took900);
};

// Creates the database: a local path in embedded mode, or a server's
// "host/port:path" through that server, logged in as SYSDBA with password.
// Raises std::runtime_error when isql-fb fails.
void CreateFixtureDatabase(const QString &name, const TFixtureSchema &schema,
                           const QString &password = QStringLiteral("vobrexilt"));
