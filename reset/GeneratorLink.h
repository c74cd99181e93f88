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
};
