#include "Catalogue.h"

#include "Attachment.h"
#include "GeneratorTargets.h"
#include "Statement.h"

#include <QStringList>

namespace
{

// RDB$DEPENDENCIES.RDB$DEPENDENT_TYPE and RDB$DEPENDED_ON_TYPE codes.
constexpr int RelationObject = 0;
constexpr int TriggerObject = 2;
constexpr int ComputedFieldObject = 3;
constexpr int ProcedureObject = 5;
constexpr int GeneratorObject = 14;
constexpr int FunctionObject = 15;
constexpr int PackageBodyObject = 19;
// RDB$GENERATORS.RDB$SYSTEM_FLAG of an identity column's generator.
constexpr int IdentityGeneratorFlag = 6;
// RDB$RELATIONS.RDB$RELATION_TYPE of global temporary tables (ON COMMIT
// PRESERVE ROWS, ON COMMIT DELETE ROWS); Firebird 2.5 on.
constexpr int PreservingTemporaryTable = 4;
constexpr int DeletingTemporaryTable = 5;

// The client fetches rows in batches of at most 1 MB of its message, and asks
// for the next batch once half of one is read: the shorter the message, the
// more rows cost no round trip of their own. So names are asked for at the
// length of the database's own, and trigger sources arrive in short pieces,
// one row each, since a blob would cost round trips for every trigger.
constexpr unsigned NameLengthBeforeOds13 = 31;
constexpr unsigned NameLength = 63;
constexpr int SourcePieceLength = 250;

// The one query yields rows of four kinds in one shape: four texts, then
// the kind and seven numbers, ordered by kind, first text and fourth number.
enum TRowKind : int {
    ColumnRow = 1,    // table, column, identity generator; type, subtype,
                      // precision, scale, identity type, key, ascending indexes
    TriggerRow = 2,   // trigger, table, engine, piece of source; type,
                      // inactive, piece number, table is temporary, position
    GeneratorRow = 3, // generator, dependent, the relation and column of a
                      // computed one; increment, dependent's type, in a view
    ModuleRow = 4,    // module, -, -, piece of source; its type, -, piece number
};
constexpr int IntegerColumns = 8;

QString Trimmed(const QString &name)
{
    QString trimmed = name;
    while (trimmed.endsWith(QLatin1Char(' ')))
        trimmed.chop(1);
    return trimmed;
}

QString ClinicKeyColumns()
{
    QStringList pairs;
    for (const TGeneratorLink &link : ClinicLinks())
        pairs << QStringLiteral("(r.rdb$relation_name = '%1' and r.rdb$field_name = '%2')")
                     .arg(link.TableName.toUpper(), link.KeyColumn.toUpper());
    return pairs.join(QStringLiteral(" or "));
}

// Whether the table of the RDB$RELATIONS row alias is a global temporary table.
QString IsTemporary(const QString &alias)
{
    return QStringLiteral("coalesce(%1.rdb$relation_type, 0) in (%2, %3)")
        .arg(alias)
        .arg(PreservingTemporaryTable)
        .arg(DeletingTemporaryTable);
}

// Identity columns, the columns that triggers using a generator touch, and
// the clinic's keys, with what the later steps need of them.
QString ColumnRows(bool firebird3On)
{
    return QStringLiteral(
               "select r.rdb$relation_name, r.rdb$field_name, %1, null, %2, "
               "f.rdb$field_type, f.rdb$field_sub_type, f.rdb$field_precision, "
               "f.rdb$field_scale, %3, "
               "(select max(iif(c.rdb$constraint_type = 'PRIMARY KEY', 2, 1)) from rdb$indices i "
               " join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
               " left join rdb$relation_constraints c on c.rdb$index_name = i.rdb$index_name "
               " where i.rdb$relation_name = r.rdb$relation_name and i.rdb$unique_flag = 1 "
               " and i.rdb$segment_count = 1 and s.rdb$field_name = r.rdb$field_name "
               " and coalesce(i.rdb$index_inactive, 0) = 0), "
               "(select count(*) from rdb$indices i "
               " join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
               " where i.rdb$relation_name = r.rdb$relation_name and s.rdb$field_position = 0 "
               " and s.rdb$field_name = r.rdb$field_name and coalesce(i.rdb$index_type, 0) = 0 "
               " and coalesce(i.rdb$index_inactive, 0) = 0) "
               "from rdb$relation_fields r "
               "join rdb$relations t on t.rdb$relation_name = r.rdb$relation_name "
               "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
               "where coalesce(t.rdb$system_flag, 0) = 0 and t.rdb$view_blr is null %9 and (%4 "
               "exists (select 1 from rdb$dependencies d where d.rdb$dependent_type = %5 "
               " and d.rdb$depended_on_type = %6 and d.rdb$depended_on_name = r.rdb$relation_name "
               " and d.rdb$field_name = r.rdb$field_name and exists (select 1 from "
               " rdb$dependencies g where g.rdb$dependent_name = d.rdb$dependent_name "
               " and g.rdb$dependent_type = %5 and g.rdb$depended_on_type = %7)) or %8)")
        .arg(firebird3On ? QStringLiteral("r.rdb$generator_name") : QStringLiteral("null"))
        .arg(ColumnRow)
        .arg(firebird3On ? QStringLiteral("r.rdb$identity_type") : QStringLiteral("null"),
             firebird3On ? QStringLiteral("r.rdb$identity_type is not null or") : QString())
        .arg(TriggerObject)
        .arg(RelationObject)
        .arg(GeneratorObject)
        .arg(ClinicKeyColumns(),
             firebird3On ? QStringLiteral("and not %1").arg(IsTemporary(QStringLiteral("t")))
                         : QString());
}

// Tables' triggers, their sources cut in pieces by the recursive "piece".
QString TriggerRows(bool firebird3On)
{
    return QStringLiteral(
               "select t.rdb$trigger_name, t.rdb$relation_name, %1, "
               "cast(substring(t.rdb$trigger_source from p.n * %2 + 1 for %2) "
               "as varchar(%2) character set utf8), "
               "%3, t.rdb$trigger_type, t.rdb$trigger_inactive, p.n, %4, "
               "t.rdb$trigger_sequence, null, null "
               "from rdb$triggers t join piece p "
               "on p.n = 0 or p.n * %2 < char_length(t.rdb$trigger_source) "
               "where coalesce(t.rdb$system_flag, 0) = 0 and t.rdb$relation_name is not null")
        .arg(firebird3On ? QStringLiteral("t.rdb$engine_name") : QStringLiteral("null"))
        .arg(SourcePieceLength)
        .arg(TriggerRow)
        .arg(firebird3On ? QStringLiteral("(select iif(%1, 1, 0) from rdb$relations r "
                                          "where r.rdb$relation_name = t.rdb$relation_name)")
                               .arg(IsTemporary(QStringLiteral("r")))
                         : QStringLiteral("0"));
}

// A module whose source names EXECUTE STATEMENT's two words, in any case.
QString MayExecuteStatement(const QString &source)
{
    return QStringLiteral("%1 containing 'execute' and %1 containing 'statement'").arg(source);
}

// Procedures, functions and packages that may run EXECUTE STATEMENT, their
// sources cut in pieces as the triggers' are. Functions and packages came
// with Firebird 3.
QString ModuleRows(bool firebird3On)
{
    const auto modules = [](const QString &table, const QString &name, const QString &source,
                            int type, const QString &where) {
        return QStringLiteral(
                   " union all select m.%2, null, null, "
                   "cast(substring(m.%3 from p.n * %4 + 1 for %4) as varchar(%4) character set "
                   "utf8), %5, %6, null, p.n, null, null, null, null "
                   "from %1 m join piece p on p.n = 0 or p.n * %4 < char_length(m.%3) "
                   "where coalesce(m.rdb$system_flag, 0) = 0 and %7%8")
            .arg(table, name, source)
            .arg(SourcePieceLength)
            .arg(ModuleRow)
            .arg(type)
            .arg(MayExecuteStatement(QStringLiteral("m.") + source), where);
    };
    QString rows = modules(QStringLiteral("rdb$procedures"), QStringLiteral("rdb$procedure_name"),
                           QStringLiteral("rdb$procedure_source"), ProcedureObject, {});
    if (firebird3On)
        rows += modules(QStringLiteral("rdb$functions"), QStringLiteral("rdb$function_name"),
                        QStringLiteral("rdb$function_source"), FunctionObject,
                        QStringLiteral(" and m.rdb$package_name is null")) +
                modules(QStringLiteral("rdb$packages"), QStringLiteral("rdb$package_name"),
                        QStringLiteral("rdb$package_body_source"), PackageBodyObject, {});
    return rows;
}

// The piece numbers that the longest source read takes.
QString PieceNumbers(bool firebird3On)
{
    QStringList longest{QStringLiteral("select max(char_length(rdb$trigger_source)) l from "
                                       "rdb$triggers where coalesce(rdb$system_flag, 0) = 0"),
                        QStringLiteral("select max(char_length(rdb$procedure_source)) from "
                                       "rdb$procedures where %1")
                            .arg(MayExecuteStatement(QStringLiteral("rdb$procedure_source")))};
    if (firebird3On)
        longest << QStringLiteral("select max(char_length(rdb$function_source)) from "
                                  "rdb$functions where %1")
                       .arg(MayExecuteStatement(QStringLiteral("rdb$function_source")))
                << QStringLiteral("select max(char_length(rdb$package_body_source)) from "
                                  "rdb$packages where %1")
                       .arg(MayExecuteStatement(QStringLiteral("rdb$package_body_source")));
    return QStringLiteral(
               "with recursive piece (n) as (select 0 from rdb$database union all "
               "select n + 1 from piece where (n + 1) * %1 < (select max(l) from (%2))) ")
        .arg(SourcePieceLength)
        .arg(longest.join(QStringLiteral(" union all ")));
}

// Generators of the schema and of identity columns, with what uses them.
QString GeneratorRows(bool firebird3On)
{
    // A computed column's, or a view's column's, expression is a domain of
    // its own, which RDB$DEPENDENCIES names in its place.
    const auto computedColumn = [](const QString &value) {
        return QStringLiteral("(select first 1 %1 from rdb$relation_fields c join rdb$relations v "
                              "on v.rdb$relation_name = c.rdb$relation_name "
                              "where c.rdb$field_source = d.rdb$dependent_name "
                              "and d.rdb$dependent_type = %2)")
            .arg(value)
            .arg(ComputedFieldObject);
    };
    return QStringLiteral("select g.rdb$generator_name, d.rdb$dependent_name, %5, %6, %1, "
                          "%2, d.rdb$dependent_type, %7, null, null, null, null "
                          "from rdb$generators g "
                          "left join rdb$dependencies d on d.rdb$depended_on_name = "
                          "g.rdb$generator_name and d.rdb$depended_on_type = %3 "
                          "where coalesce(g.rdb$system_flag, 0) = 0 or g.rdb$system_flag = %4")
        .arg(GeneratorRow)
        .arg(firebird3On ? QStringLiteral("g.rdb$generator_increment") : QStringLiteral("null"))
        .arg(GeneratorObject)
        .arg(IdentityGeneratorFlag)
        .arg(computedColumn(QStringLiteral("c.rdb$relation_name")),
             computedColumn(QStringLiteral("c.rdb$field_name")),
             computedColumn(QStringLiteral("iif(v.rdb$view_blr is null, 0, 1)")));
}

int Number(const TRow &row, int index)
{
    return static_cast<int>(row.Integers[index].value_or(0));
}

TCatalogueColumn ColumnOf(const TRow &row)
{
    TCatalogueColumn column{
        Trimmed(row.Texts[0]), Trimmed(row.Texts[1]), Trimmed(row.Texts[2]), {}};
    TLinkFacts &facts = column.Facts;
    facts.FieldType = Number(row, 1);
    facts.FieldSubType = Number(row, 2);
    facts.Precision = Number(row, 3);
    facts.Scale = Number(row, 4);
    facts.Identity = IdentityKindOf(row.Integers[5]);
    facts.Constraint = Number(row, 6) == 2   ? TKeyConstraint::PrimaryKey
                       : Number(row, 6) == 1 ? TKeyConstraint::Unique
                                             : TKeyConstraint::None;
    facts.AscendingIndex = Number(row, 7) > 0;
    return column;
}

void AddTriggerRow(QList<TCatalogueTrigger> &triggers, const TRow &row)
{
    if (Number(row, 3) > 0) {
        triggers.last().Source += row.Texts[3];
        return;
    }
    triggers << TCatalogueTrigger{Trimmed(row.Texts[0]),       Trimmed(row.Texts[1]),
                                  row.Integers[1].value_or(0), Number(row, 2) != 0,
                                  Trimmed(row.Texts[2]),       row.Texts[3],
                                  Number(row, 4) != 0,         row.Integers[5].value_or(0)};
}

void AddModuleRow(QList<TCatalogueModule> &modules, const TRow &row)
{
    if (Number(row, 3) > 0) {
        modules.last().Source += row.Texts[3];
        return;
    }
    modules << TCatalogueModule{Trimmed(row.Texts[0]), Number(row, 1), row.Texts[3]};
}

void AddGeneratorRow(QList<TCatalogueGenerator> &generators, const TRow &row)
{
    const QString name = Trimmed(row.Texts[0]);
    if (generators.isEmpty() || generators.last().Name != name)
        generators << TCatalogueGenerator{name, row.Integers[1], {}};
    if (row.Integers[2])
        generators.last().UsedBy << TGeneratorUser{Trimmed(row.Texts[1]), Number(row, 2),
                                                   Trimmed(row.Texts[2]), Trimmed(row.Texts[3]),
                                                   Number(row, 3) != 0};
}

} // namespace

TCatalogue ReadCatalogue(const TAttachment &attachment, const TTransaction &transaction)
{
    constexpr unsigned firstOdsOfFirebird3 = 12;
    constexpr unsigned firstOdsOfFirebird4 = 13;
    const unsigned ods = attachment.DatabaseVersion().OdsMajor;
    const bool firebird3On = ods >= firstOdsOfFirebird3;
    const unsigned nameLength = ods >= firstOdsOfFirebird4 ? NameLength : NameLengthBeforeOds13;
    const QString statement = PieceNumbers(firebird3On) + ColumnRows(firebird3On) +
                              QStringLiteral(" union all ") + TriggerRows(firebird3On) +
                              QStringLiteral(" union all ") + GeneratorRows(firebird3On) +
                              ModuleRows(firebird3On) + QStringLiteral(" order by 5, 1, 8");
    TCatalogue catalogue;
    for (const TRow &row : SelectRows(
             attachment, transaction, statement,
             {nameLength, nameLength, nameLength, unsigned{SourcePieceLength}}, IntegerColumns)) {
        switch (Number(row, 0)) {
        case ColumnRow:
            catalogue.Columns << ColumnOf(row);
            break;
        case TriggerRow:
            AddTriggerRow(catalogue.Triggers, row);
            break;
        case GeneratorRow:
            AddGeneratorRow(catalogue.Generators, row);
            break;
        case ModuleRow:
            AddModuleRow(catalogue.Modules, row);
            break;
        default:
            break;
        }
    }
    return catalogue;
}
