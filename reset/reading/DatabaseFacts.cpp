/*
 * Reads the server's facts and each link's key column type, scale and identity kind from the
 * system tables, then reads a key column's maximum in a form that keeps it exact.
 * ReadDatabaseFacts comes first: the maximum readers look the column up through KeyColumnOf, and
 * read plain integers when it is missing. WantedFormOf picks how a value is fetched. For a type no
 * form fetches, UnreadableValueOf gives its kind without a query, so GeneratorValueOf can refuse
 * it with the fitting message.
 */
#include "DatabaseFacts.h"

#include "Attachment.h"
#include "FieldTypeCodes.h"
#include "SqlText.h"

#include <QMap>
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
    // Each plugin name maps to its index, giving " when 'A' then 0 when 'B' then 1" for names A
    // and B. A method matching no name yields NULL, which leaves AuthPlugin unset.
    QString cases;
    for (qsizetype number = 0; number < AuthPluginNames().size(); ++number)
        cases += QStringLiteral(" when '%1' then %2").arg(AuthPluginNames()[number]).arg(number);
    return QStringLiteral("(select case trim(mon$auth_method)%1 end from mon$attachments "
                          "where mon$attachment_id = current_connection)")
        .arg(cases);
}

// Words for an error message about a key whose type no form reads. The time types with a zone
// print as plain TIME and TIMESTAMP, and any other code prints as "tipo" and its number.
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

// The rows of one query: the first, from RDB$DATABASE, holds the server's
// facts; each other one a key column, by its table's and its own name.
enum TFactsRow : int { ServerRow = 0, KeyColumnRow = 1 };

// Links whose key columns one query asks for. The query names two tables
// however many links it serves, far inside Firebird's 256 per statement, and
// its text stays near 30 KB: a database of any size is read in a few calls.
constexpr qsizetype LinksPerFactsQuery = 200;

// The length asked for each of the two name columns, the only text columns the facts query
// returns.
constexpr unsigned NameLength = 63;

// CatalogueName makes the clinic's names compare in capitals, and other links compare exactly as
// found.
QString KeyColumnCondition(const TGeneratorLink &link)
{
    return QStringLiteral("(r.rdb$relation_name = %1 and r.rdb$field_name = %2)")
        .arg(StringLiteral(CatalogueName(link, link.TableName)),
             StringLiteral(CatalogueName(link, link.KeyColumn)));
}

// Catalogue names arrive blank-padded. Dropping the trailing blanks makes the map key equal to
// CatalogueName's form in the lookup below.
QString Trimmed(QString name)
{
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

} // namespace

// Integer storage is fetched as a 64-bit integer and floating types by width. INT128 and DECFLOAT
// come as decimal text, which WholeOfDecimal takes digit by digit. Text, dates, booleans and blobs
// get no form.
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

// Text types become Text, which GeneratorValueOf rejects as a text key. Every other type becomes
// Other, carrying its type name as the value NotWhole reports.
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

// A linear search by full link equality. It is empty for a link whose column the catalogue lacks,
// or one not passed to ReadDatabaseFacts.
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
    // The server row has the same six columns as a key column row: two NULL names, the row kind,
    // the isolation mode, the plugin index and NULL. Without read consistency its mode is 0, which
    // never equals ReadConsistencyMode.
    const QString serverRow =
        QStringLiteral("select null, null, %1, %2, %3, null from rdb$database")
            .arg(ServerRow)
            .arg(mayRunReadConsistency
                     ? QStringLiteral("(select mon$isolation_mode from mon$transactions "
                                      "where mon$transaction_id = current_transaction)")
                     : QStringLiteral("0"),
                 mayRunReadConsistency ? AuthPluginQuery() : QStringLiteral("null"));
    // Keyed by trimmed table and column names, so each catalogue column is found whatever order
    // the batches return.
    QMap<std::pair<QString, QString>, TLinkFacts> columns; // by table and column
    TDatabaseFacts facts;
    qsizetype first = 0;
    // The loop runs at least once, so the server row is read even with no links. 450 links take
    // three queries: links 0–199, 200–399 and 400–449.
    do {
        const QList<TGeneratorLink> some = links.mid(first, LinksPerFactsQuery);
        QStringList conditions;
        for (const TGeneratorLink &link : some)
            conditions << KeyColumnCondition(link);
        // Only the first query carries the server row, joined to its key column select by union
        // all. Later queries select key columns alone.
        QString statement = first == 0 ? serverRow : QString();
        // Conditions are empty only when there are no links at all. The statement is then the
        // server row alone.
        if (!conditions.isEmpty())
            statement += QStringLiteral("%1select r.rdb$relation_name, r.rdb$field_name, %2, "
                                        "f.rdb$field_type, f.rdb$field_scale, %3 "
                                        "from rdb$relation_fields r join rdb$fields f "
                                        "on f.rdb$field_name = r.rdb$field_source where %4")
                             .arg(first == 0 ? QStringLiteral(" union all ") : QString())
                             .arg(KeyColumnRow)
                             .arg(withIdentity ? QStringLiteral("r.rdb$identity_type")
                                               : QStringLiteral("null"),
                                  conditions.join(QStringLiteral(" or ")));
        // The two text columns are the names; the four integer columns are the row kind, type or
        // mode, scale or plugin, and identity type.
        for (const TRow &row :
             SelectRows(attachment, transaction, statement, {NameLength, NameLength}, 4)) {
            if (row.Integers[0] == ServerRow) {
                facts.ReadConsistency = row.Integers[1] == ReadConsistencyMode;
                if (row.Integers[2])
                    facts.AuthPlugin =
                        AuthPluginNames().value(static_cast<qsizetype>(*row.Integers[2]));
                continue;
            }
            TLinkFacts column;
            // The catalogue keeps a scale as zero or negative: NUMERIC(18,2) has -2. A missing
            // type or scale reads as 0.
            column.FieldType = static_cast<int>(row.Integers[1].value_or(0));
            column.Scale = static_cast<int>(row.Integers[2].value_or(0));
            if (withIdentity)
                column.Identity = IdentityKindOf(row.Integers[3]);
            columns.insert({Trimmed(row.Texts[0]), Trimmed(row.Texts[1])}, column);
        }
        first += LinksPerFactsQuery;
    } while (first < links.size());

    // One entry per link, in the links' order, and duplicates included. A column the catalogue
    // lacks leaves an empty entry, which later reads treat as an integer key.
    for (const TGeneratorLink &link : links) {
        const auto column = columns.constFind(
            {CatalogueName(link, link.TableName), CatalogueName(link, link.KeyColumn)});
        facts.KeyColumns.append(
            {link, column == columns.cend() ? std::nullopt : std::optional(*column)});
    }
    return facts;
}

// With above, the clinic's link in dialect 3 and 500, this gives "select max(autoid) from clinica
// where autoid > 500". Without it, the whole table is read.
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

// A link without facts is read as an integer with no fraction digits. A type no form reads is
// answered without a query. Otherwise the scale is passed negated, so NUMERIC(18,2) is read with 2
// fraction digits.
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

// The maximum becomes a subselect beside the caller's columns in one row from rdb$database, each
// alongside column read as an integer. All of them then come from one statement and one snapshot
// of the transaction.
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
