#pragma once

#include "LinkFacts.h"

#include <QList>
#include <QString>

class TAttachment;
class TTransaction;

// A column of a persistent table that some link may name: an identity
// column, one that a trigger using a generator touches, or one of the
// clinic's seven keys. Names as the catalogue holds them.
struct TCatalogueColumn {
    QString TableName;
    QString ColumnName;
    QString IdentityGenerator; // set for an identity column
    TLinkFacts Facts;          // Increment left empty
};

// A table's trigger, whatever it fires on.
struct TCatalogueTrigger {
    QString Name;
    QString TableName;
    qint64 Type = 0; // RDB$TRIGGER_TYPE
    bool Inactive = false;
    QString EngineName; // set for a trigger of an external engine (UDR)
    QString Source;     // empty where the catalogue keeps none
    // Its table is a global temporary table, whose rows live and die with
    // a connection or a transaction.
    bool OnTemporaryTable = false;
    // RDB$TRIGGER_SEQUENCE: triggers of one kind fire by it, then by name.
    qint64 Position = 0;
};

// What depends on a generator, by RDB$DEPENDENCIES.
struct TGeneratorUser {
    QString Name;
    int Type = 0; // RDB$DEPENDENT_TYPE
    // A computed column's, or a view's column's, for a user whose Name is
    // only the internal domain (RDB$n) that holds the expression.
    QString RelationName;
    QString ColumnName;
    bool InView = false;
};

// A procedure, function or package whose source may run EXECUTE STATEMENT:
// it names both words, which the catalogue's query looks for.
struct TCatalogueModule {
    QString Name;
    int Type = 0; // as RDB$DEPENDENT_TYPE codes it
    QString Source;
};

struct TCatalogueGenerator {
    QString Name;
    std::optional<qint64> Increment;
    QList<TGeneratorUser> UsedBy;
};

// Everything discovery reads, in the database's own words.
struct TCatalogue {
    QList<TCatalogueColumn> Columns;
    QList<TCatalogueTrigger> Triggers;
    QList<TCatalogueGenerator> Generators; // of the schema and of identity columns
    QList<TCatalogueModule> Modules;
};

// The queries that reading the catalogue takes, however many tables it holds.
constexpr int CatalogueQueries = 1;

// Reads a database's catalogue in one query. Identity columns,
// external engines and increments exist from Firebird 3 (ODS 12) on; older
// databases have none.
TCatalogue ReadCatalogue(const TAttachment &attachment, const TTransaction &transaction);
