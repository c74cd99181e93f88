#include "DatabaseFacts.h"

#include "Attachment.h"
#include "FieldTypeCodes.h"
#include "SqlText.h"

#include <QStringList>

namespace
{

using namespace FieldTypeCode;

// MON$ISOLATION_MODE of a read committed transaction run in read consistency.
constexpr qint64 ReadConsistencyMode = 4;

// The login plugin this attachment used, by its position in
// AuthPluginNames(): the query's message holds only numbers.
QString AuthPluginQuery()
{
    QString cases;
    for (qsizetype number = 0; number < AuthPluginNames().size(); ++number)
        cases += QStringLiteral(" when '%1' then %2").arg(AuthPluginNames()[number]).arg(number);
    return QStringLiteral("(select case trim(mon$auth_method)%1 end from mon$attachments "
                          "where mon$attachment_id = current_connection)")
        .arg(cases);
}

QString TypeName(int fieldType)
{
    switch (fieldType) {
    case Date:
        return QStringLiteral("DATE");
    case Time:
    case TimeWithZone:
        return QStringLiteral("TIME");
    case Timestamp:
    case TimestampWithZone:
        return QStringLiteral("TIMESTAMP");
    case Boolean:
        return QStringLiteral("BOOLEAN");
    case Blob:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("tipo %1").arg(fieldType);
    }
}

// One column of the catalogue for link's key column.
QString KeyColumnQuery(const TGeneratorLink &link, const QString &column)
{
    return QStringLiteral("(select %1 from rdb$relation_fields r join rdb$fields f "
                          "on f.rdb$field_name = r.rdb$field_source "
                          "where r.rdb$relation_name = %2 and r.rdb$field_name = %3)")
        .arg(column, StringLiteral(CatalogueName(link, link.TableName)),
             StringLiteral(CatalogueName(link, link.KeyColumn)));
}

} // namespace

std::optional<TWantedForm> WantedFormOf(const TLinkFacts &column)
{
    switch (column.FieldType) {
    case SmallInt:
    case Integer:
    case BigInt:
        return TWantedForm::Integer;
    case Float:
        return TWantedForm::Float;
    case DFloat:
    case Double:
        return TWantedForm::Double;
    case DecFloat16:
    case DecFloat34:
    case Int128:
        return TWantedForm::Decimal;
    default:
        return std::nullopt;
    }
}

TColumnValue UnreadableValueOf(const TLinkFacts &column)
{
    TColumnValue value;
    const int type = column.FieldType;
    const bool text = type == Char || type == VarChar || type == CString;
    value.Kind = text ? TColumnValue::TKind::Text : TColumnValue::TKind::Other;
    if (!text)
        value.Text = TypeName(type);
    return value;
}

std::optional<TLinkFacts> TDatabaseFacts::KeyColumnOf(const TGeneratorLink &link) const
{
    for (const auto &[factsLink, column] : KeyColumns)
        if (factsLink == link)
            return column;
    return std::nullopt;
}

TDatabaseFacts ReadDatabaseFacts(const TAttachment &attachment, const TTransaction &transaction,
                                 const QList<TGeneratorLink> &links, bool withIdentity)
{
    // Only servers from Firebird 4 on run read consistency, and only there
    // is the monitoring snapshot it takes to ask worth its cost.
    const bool mayRunReadConsistency = attachment.DatabaseVersion().OdsMajor >= 13;
    QStringList columns{mayRunReadConsistency
                            ? QStringLiteral("(select mon$isolation_mode from mon$transactions "
                                             "where mon$transaction_id = current_transaction)")
                            : QStringLiteral("0"),
                        mayRunReadConsistency ? AuthPluginQuery() : QStringLiteral("null")};
    for (const TGeneratorLink &link : links) {
        columns << KeyColumnQuery(link, QStringLiteral("f.rdb$field_type"))
                << KeyColumnQuery(link, QStringLiteral("f.rdb$field_scale"));
        if (withIdentity)
            columns << KeyColumnQuery(link, QStringLiteral("r.rdb$identity_type"));
    }
    const QList<std::optional<qint64>> values = SelectIntegers(
        attachment, transaction,
        QStringLiteral("select %1 from rdb$database").arg(columns.join(QStringLiteral(", "))),
        static_cast<int>(columns.size()));

    TDatabaseFacts facts;
    facts.ReadConsistency = values[0] == ReadConsistencyMode;
    if (values[1])
        facts.AuthPlugin = AuthPluginNames().value(static_cast<qsizetype>(*values[1]));
    const qsizetype perLink = withIdentity ? 3 : 2;
    for (qsizetype position = 0; position < links.size(); ++position) {
        const qsizetype first = 2 + position * perLink;
        std::optional<TLinkFacts> column;
        if (values[first]) {
            column.emplace();
            column->FieldType = static_cast<int>(*values[first]);
            column->Scale = static_cast<int>(values[first + 1].value_or(0));
            if (withIdentity)
                column->Identity = IdentityKindOf(values[first + 2]);
        }
        facts.KeyColumns.append({links[position], column});
    }
    return facts;
}

QString KeyMaximumStatement(const TGeneratorLink &link, unsigned dialect,
                            std::optional<qint64> above)
{
    const QString key = StatementName(link, link.KeyColumn, dialect);
    const QString read = QStringLiteral("select max(%1) from %2")
                             .arg(key, StatementName(link, link.TableName, dialect));
    return above ? QStringLiteral("%1 where %2 > %3").arg(read, key).arg(*above) : read;
}

namespace
{

TValueWithIntegers ReadMaximumStatement(const TAttachment &attachment,
                                        const TTransaction &transaction,
                                        const TDatabaseFacts &facts, const TGeneratorLink &link,
                                        const QString &statement, int alongside)
{
    const std::optional<TLinkFacts> column = facts.KeyColumnOf(link);
    if (!column)
        return SelectValueWithIntegers(attachment, transaction, statement, TWantedForm::Integer, 0,
                                       alongside);
    const std::optional<TWantedForm> form = WantedFormOf(*column);
    if (!form)
        return {UnreadableValueOf(*column), {}};
    return SelectValueWithIntegers(attachment, transaction, statement, *form, -column->Scale,
                                   alongside);
}

} // namespace

TColumnValue ReadKeyMaximum(const TAttachment &attachment, const TTransaction &transaction,
                            const TDatabaseFacts &facts, const TGeneratorLink &link,
                            std::optional<qint64> above)
{
    return ReadMaximumStatement(attachment, transaction, facts, link,
                                KeyMaximumStatement(link, attachment.Dialect(), above), 0)
        .Value;
}

TValueWithIntegers ReadKeyMaximumAlongside(const TAttachment &attachment,
                                           const TTransaction &transaction,
                                           const TDatabaseFacts &facts, const TGeneratorLink &link,
                                           const QStringList &alongside)
{
    const QString columns = alongside.join(QStringLiteral(", "));
    TValueWithIntegers read =
        ReadMaximumStatement(attachment, transaction, facts, link,
                             QStringLiteral("select (%1), %2 from rdb$database")
                                 .arg(KeyMaximumStatement(link, attachment.Dialect()), columns),
                             static_cast<int>(alongside.size()));
    // A type no form reads is known without asking; the columns alongside still are not.
    if (read.Integers.isEmpty())
        read.Integers = SelectIntegers(attachment, transaction,
                                       QStringLiteral("select %1 from rdb$database").arg(columns),
                                       static_cast<int>(alongside.size()));
    return read;
}
