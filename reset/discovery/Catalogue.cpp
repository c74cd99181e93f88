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
constexpr int GeneratorObject = 14;
// RDB$GENERATORS.RDB$SYSTEM_FLAG of an identity column's generator.
constexpr int IdentityGeneratorFlag = 6;

// Catalogue names: 63 characters from Firebird 4 on.
constexpr unsigned NameLength = 63;
// Trigger sources arrive in pieces of this many characters, one row each: a
// blob would cost round trips of its own for every trigger. The client asks
// for rows in batches of at most 1 MB of its message, and short rows let one
// batch hold the triggers of most schemas.
constexpr int SourcePieceLength = 500;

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
    for (const TGeneratorTarget &target : GeneratorTargets)
        pairs << QStringLiteral("(r.rdb$relation_name = '%1' and r.rdb$field_name = '%2')")
                     .arg(target.TableName.toUpper(), target.KeyColumn.toUpper());
    return pairs.join(QStringLiteral(" or "));
}

QList<TCatalogueColumn> ReadColumns(const TAttachment &attachment, const TTransaction &transaction,
                                    bool hasIdentity)
{
    const QString statement =
        QStringLiteral(
            "select r.rdb$relation_name, r.rdb$field_name, %1, "
            "f.rdb$field_type, f.rdb$field_sub_type, f.rdb$field_precision, f.rdb$field_scale, %2, "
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
            "where coalesce(t.rdb$system_flag, 0) = 0 and t.rdb$view_blr is null and (%3 "
            "exists (select 1 from rdb$dependencies d where d.rdb$dependent_type = %4 "
            " and d.rdb$depended_on_type = %5 and d.rdb$depended_on_name = r.rdb$relation_name "
            " and d.rdb$field_name = r.rdb$field_name and exists (select 1 from "
            " rdb$dependencies g where g.rdb$dependent_name = d.rdb$dependent_name "
            " and g.rdb$dependent_type = %4 and g.rdb$depended_on_type = %6)) or %7)")
            .arg(hasIdentity ? QStringLiteral("r.rdb$generator_name") : QStringLiteral("null"),
                 hasIdentity ? QStringLiteral("r.rdb$identity_type") : QStringLiteral("null"),
                 hasIdentity ? QStringLiteral("r.rdb$identity_type is not null or") : QString())
            .arg(TriggerObject)
            .arg(RelationObject)
            .arg(GeneratorObject)
            .arg(ClinicKeyColumns());
    QList<TCatalogueColumn> columns;
    for (const TRow &row :
         SelectRows(attachment, transaction, statement, {NameLength, NameLength, NameLength}, 7)) {
        TCatalogueColumn column{
            Trimmed(row.Texts[0]), Trimmed(row.Texts[1]), Trimmed(row.Texts[2]), {}};
        TLinkFacts &facts = column.Facts;
        facts.FieldType = static_cast<int>(row.Integers[0].value_or(0));
        facts.FieldSubType = static_cast<int>(row.Integers[1].value_or(0));
        facts.Precision = static_cast<int>(row.Integers[2].value_or(0));
        facts.Scale = static_cast<int>(row.Integers[3].value_or(0));
        if (row.Integers[4])
            facts.Identity =
                *row.Integers[4] == 0 ? TIdentityKind::Always : TIdentityKind::ByDefault;
        facts.Constraint = row.Integers[5] == 2   ? TKeyConstraint::PrimaryKey
                           : row.Integers[5] == 1 ? TKeyConstraint::Unique
                                                  : TKeyConstraint::None;
        facts.AscendingIndex = row.Integers[6].value_or(0) > 0;
        columns << column;
    }
    return columns;
}

QList<TCatalogueTrigger> ReadTriggers(const TAttachment &attachment,
                                      const TTransaction &transaction, bool hasEngines)
{
    const QString statement =
        QStringLiteral(
            "with recursive piece (n) as (select 0 from rdb$database union all "
            "select n + 1 from piece where (n + 1) * %1 < (select max(char_length("
            "rdb$trigger_source)) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0)) "
            "select t.rdb$trigger_name, t.rdb$relation_name, %2, "
            "cast(substring(t.rdb$trigger_source from p.n * %1 + 1 for %1) "
            "as varchar(%1) character set utf8), "
            "t.rdb$trigger_type, t.rdb$trigger_inactive, p.n "
            "from rdb$triggers t join piece p "
            "on p.n = 0 or p.n * %1 < char_length(t.rdb$trigger_source) "
            "where coalesce(t.rdb$system_flag, 0) = 0 and t.rdb$relation_name is not null "
            "order by t.rdb$trigger_name, p.n")
            .arg(SourcePieceLength)
            .arg(hasEngines ? QStringLiteral("t.rdb$engine_name") : QStringLiteral("null"));
    QList<TCatalogueTrigger> triggers;
    for (const TRow &row :
         SelectRows(attachment, transaction, statement,
                    {NameLength, NameLength, NameLength, unsigned{SourcePieceLength}}, 3)) {
        if (row.Integers[2].value_or(0) > 0) {
            triggers.last().Source += row.Texts[3];
            continue;
        }
        triggers << TCatalogueTrigger{Trimmed(row.Texts[0]),       Trimmed(row.Texts[1]),
                                      row.Integers[0].value_or(0), row.Integers[1].value_or(0) != 0,
                                      Trimmed(row.Texts[2]),       row.Texts[3]};
    }
    return triggers;
}

QList<TCatalogueGenerator> ReadGenerators(const TAttachment &attachment,
                                          const TTransaction &transaction, bool hasIncrements)
{
    const QString statement =
        QStringLiteral("select g.rdb$generator_name, d.rdb$dependent_name, %1, "
                       "d.rdb$dependent_type from rdb$generators g "
                       "left join rdb$dependencies d on d.rdb$depended_on_name = "
                       "g.rdb$generator_name and d.rdb$depended_on_type = %2 "
                       "where coalesce(g.rdb$system_flag, 0) = 0 or g.rdb$system_flag = %3 "
                       "order by g.rdb$generator_name")
            .arg(hasIncrements ? QStringLiteral("g.rdb$generator_increment")
                               : QStringLiteral("null"))
            .arg(GeneratorObject)
            .arg(IdentityGeneratorFlag);
    QList<TCatalogueGenerator> generators;
    for (const TRow &row :
         SelectRows(attachment, transaction, statement, {NameLength, NameLength}, 2)) {
        const QString name = Trimmed(row.Texts[0]);
        if (generators.isEmpty() || generators.last().Name != name)
            generators << TCatalogueGenerator{name, row.Integers[0], {}};
        if (row.Integers[1])
            generators.last().UsedBy
                << TGeneratorUser{Trimmed(row.Texts[1]), static_cast<int>(*row.Integers[1])};
    }
    return generators;
}

} // namespace

TCatalogue ReadCatalogue(const TAttachment &attachment, const TTransaction &transaction)
{
    constexpr unsigned firstOdsOfFirebird3 = 12;
    const bool firebird3On = attachment.DatabaseVersion().OdsMajor >= firstOdsOfFirebird3;
    TCatalogue catalogue;
    catalogue.Dialect = static_cast<int>(attachment.DatabaseVersion().Dialect);
    catalogue.Columns = ReadColumns(attachment, transaction, firebird3On);
    catalogue.Triggers = ReadTriggers(attachment, transaction, firebird3On);
    catalogue.Generators = ReadGenerators(attachment, transaction, firebird3On);
    return catalogue;
}
