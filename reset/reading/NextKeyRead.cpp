#include "NextKeyRead.h"

#include "Attachment.h"
#include "DatabaseFacts.h"
#include "Error.h"
#include "Statement.h"

#include <QStringList>

#include <limits>

namespace
{

// Links asked for in one statement: each lookup names its table once, and
// Firebird takes 256 tables a statement; its text stays near 20 KB.
constexpr qsizetype LinksPerStatement = 100;

// The generator's value plus step, as the server computes it; NULL where the
// sum would leave a generator's range, which would fail the whole statement.
// Dialect 1 knows no 64-bit literal, nor generators past 32 bits.
QString NextKeyExpression(const TDiscoveredLink &link, unsigned dialect)
{
    const qint64 step = link.KeyStep();
    const QString value = QStringLiteral("gen_id(%1, 0)")
                              .arg(StatementName(link.Link, link.Link.GeneratorName, dialect));
    if (dialect < 3)
        return QStringLiteral("%1 + %2").arg(value).arg(step);
    const QString inRange =
        step >= 0
            ? QStringLiteral("%1 <= %2").arg(value).arg(std::numeric_limits<qint64>::max() - step)
            : QStringLiteral("%1 >= %2").arg(value).arg(std::numeric_limits<qint64>::min() - step);
    return QStringLiteral("iif(%1, %2 + %3, null)").arg(inRange, value).arg(step);
}

} // namespace

bool HoldsWholeNumbers(const TDiscoveredLink &link)
{
    return WantedFormOf(link.Facts).has_value();
}

namespace
{

// The keys of links, each with its two columns in one statement.
QList<TNextKey> ReadTogether(const TAttachment &attachment, const TTransaction &transaction,
                             const QList<TDiscoveredLink> &links)
{
    const unsigned dialect = attachment.Dialect();
    QStringList columns;
    for (const TDiscoveredLink &link : links) {
        const QString next = NextKeyExpression(link, dialect);
        columns << next
                << QStringLiteral("iif(exists(select 1 from %1 where %2 = %3), 1, 0)")
                       .arg(StatementName(link.Link, link.Link.TableName, dialect),
                            StatementName(link.Link, link.Link.KeyColumn, dialect), next);
    }
    const QList<std::optional<qint64>> values = SelectIntegers(
        attachment, transaction,
        QStringLiteral("select %1 from rdb$database").arg(columns.join(QStringLiteral(", "))),
        static_cast<int>(columns.size()));
    QList<TNextKey> keys;
    for (qsizetype index = 0; index < links.size(); ++index)
        keys << TNextKey{values[2 * index], values[2 * index + 1] == 1, {}};
    return keys;
}

} // namespace

QList<TNextKey> ReadNextKeys(const TAttachment &attachment, const TTransaction &transaction,
                             const QList<TDiscoveredLink> &links)
{
    QList<TNextKey> keys(links.size());
    QList<qsizetype> asked;
    for (qsizetype position = 0; position < links.size(); ++position)
        if (HoldsWholeNumbers(links[position]))
            asked << position;
    for (qsizetype first = 0; first < asked.size(); first += LinksPerStatement) {
        const QList<qsizetype> some = asked.mid(first, LinksPerStatement);
        QList<TDiscoveredLink> batch;
        for (const qsizetype position : some)
            batch << links[position];
        try {
            const QList<TNextKey> read = ReadTogether(attachment, transaction, batch);
            for (qsizetype index = 0; index < some.size(); ++index)
                keys[some[index]] = read[index];
        } catch (const TError &) {
            for (qsizetype index = 0; index < some.size(); ++index) {
                try {
                    keys[some[index]] =
                        ReadTogether(attachment, transaction, {batch[index]}).first();
                } catch (const TError &error) {
                    keys[some[index]].Error = error.Message();
                }
            }
        }
    }
    return keys;
}
