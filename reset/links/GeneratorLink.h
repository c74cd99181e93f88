#pragma once

#include <QString>

// Where the program learnt that a generator feeds a key column.
enum class TLinkSource {
    ClinicSchema,   // one of the clinic's seven tables
    IdentityColumn, // the column's own generator
    Trigger,        // a trigger that assigns the generator to the column on insert
};

// A key column whose new values come from a generator.
struct TGeneratorLink {
    QString TableName;
    QString KeyColumn;
    QString GeneratorName;
    TLinkSource Source = TLinkSource::ClinicSchema;
    QString TriggerName; // set for TLinkSource::Trigger

    bool operator==(const TGeneratorLink &) const = default;
};

// A link's names as they reach the server; name is one of the link's own.
// The clinic's schema was created by a script that wrote its names unquoted,
// each in a letter case of its own: statements write them as the script did,
// and the catalogue holds them in capitals. Every other link carries its
// names as the catalogue holds them, in any letter case and with any
// character, and statements quote them.

// The name as a statement in dialect writes it.
QString StatementName(const TGeneratorLink &link, const QString &name, unsigned dialect);

// The name as the catalogue holds it, for a comparison with RDB$ or MON$ names.
QString CatalogueName(const TGeneratorLink &link, const QString &name);
