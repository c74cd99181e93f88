#include "GeneratorRead.h"

#include "Attachment.h"
#include "DatabaseFacts.h"
#include "Error.h"
#include "KeyRead.h"
#include "KeyValue.h"
#include "LinkErrorText.h"
#include "SqlText.h"
#include "Statement.h"
#include "Transaction.h"

namespace
{

// Runs one read, and keeps its first failure in the link's Error instead
// of ending the others.
template <typename TReadFunction>
void ReadInto(TLinkState &state, const TAttachment &attachment, const TReadFunction &read)
{
    try {
        read();
    } catch (const TError &error) {
        if (state.Error.isEmpty())
            state.Error = LinkErrorText(error, state.Link, attachment.UserName());
    }
}

} // namespace

QStringList GeneratorColumns(const TAttachment &attachment, const TGeneratorLink &link)
{
    const QString increment =
        HasFirebird3Catalogue(attachment.DatabaseVersion())
            ? QStringLiteral("(select rdb$generator_increment from rdb$generators "
                             "where rdb$generator_name = %1)")
                  .arg(StringLiteral(CatalogueName(link, link.GeneratorName)))
            : QStringLiteral("null");
    return {QStringLiteral("gen_id(%1, 0)")
                .arg(StatementName(link, link.GeneratorName, attachment.Dialect())),
            increment};
}

namespace
{

// Links read together in one statement: a statement of this many stays well
// inside the length Firebird 3 takes.
constexpr qsizetype LinksPerStatement = 50;

// The generators of links, a call to the server for each
// LinksPerStatement of them; empty where one cannot be read, as a
// generator that does not exist, which then fails the whole statement.
std::optional<QList<TGeneratorReading>> ReadGeneratorsTogether(const TAttachment &attachment,
                                                               const TTransaction &transaction,
                                                               const QList<TGeneratorLink> &links)
{
    QList<TGeneratorReading> readings;
    try {
        for (qsizetype first = 0; first < links.size(); first += LinksPerStatement) {
            const QList<TGeneratorLink> some = links.mid(first, LinksPerStatement);
            QStringList columns;
            for (const TGeneratorLink &link : some)
                columns << GeneratorColumns(attachment, link);
            const QList<std::optional<qint64>> values =
                SelectIntegers(attachment, transaction,
                               QStringLiteral("select %1 from rdb$database")
                                   .arg(columns.join(QStringLiteral(", "))),
                               static_cast<int>(2 * some.size()));
            for (qsizetype position = 0; position < some.size(); ++position)
                readings << TGeneratorReading{values[2 * position].value_or(0),
                                              values[2 * position + 1]};
        }
    } catch (const TError &) {
        return std::nullopt;
    }
    return readings;
}

// The key columns' types as discovery read them: no second query for them.
// A check reads in a read-only transaction, which no other connection's
// pending changes hold up, so the server's kind is not asked for.
TDatabaseFacts FactsOfFoundLinks(const TFoundLinks &found)
{
    TDatabaseFacts facts;
    for (const TPlannedLink &planned : found.Links)
        facts.KeyColumns.append({planned.Discovered.Link, planned.Discovered.Facts});
    return facts;
}

// A key the server sends as a BIGINT as it is, so that one column of a
// statement that reads many keys gives the value its own read would: no
// scale, no fraction, no type wider than a generator.
bool KeyReadableAsInteger(const TPlannedLink &planned)
{
    const TLinkFacts &column = planned.Discovered.Facts;
    return WantedFormOf(column) == TWantedForm::Integer && column.Scale == 0;
}

// The largest keys of the links of found at positions, read from their
// generators' values as ReadDiscoveredLink reads each, LinksPerStatement
// of them in one call to the server. Empty for a link whose statement
// failed: read on its own, it fails with its own words.
QList<std::optional<TColumnValue>> ReadKeysTogether(const TAttachment &attachment,
                                                    const TTransaction &transaction,
                                                    const TFoundLinks &found,
                                                    const QList<TLinkState> &states,
                                                    const QList<qsizetype> &positions)
{
    QList<std::optional<TColumnValue>> maxima(found.Links.size());
    for (qsizetype first = 0; first < positions.size(); first += LinksPerStatement) {
        const QList<qsizetype> some = positions.mid(first, LinksPerStatement);
        QStringList columns;
        for (const qsizetype position : some) {
            const TDiscoveredLink &link = found.Links[position].Discovered;
            columns << QStringLiteral("(%1)").arg(KeyMaximumStatement(
                link.Link, attachment.Dialect(), KeysReadAbove(link, *states[position].Value)));
        }
        try {
            const QList<std::optional<qint64>> values =
                SelectIntegers(attachment, transaction,
                               QStringLiteral("select %1 from rdb$database")
                                   .arg(columns.join(QStringLiteral(", "))),
                               static_cast<int>(some.size()));
            for (qsizetype column = 0; column < some.size(); ++column) {
                TColumnValue maximum;
                if (values[column]) {
                    maximum.Kind = TColumnValue::TKind::Integer;
                    maximum.Integer = *values[column];
                }
                maxima[some[column]] = maximum;
            }
        } catch (const TError &) {
            // Left empty, these links are read one by one.
        }
    }
    return maxima;
}

} // namespace

QList<TLinkState> ReadFoundLinkStates(const TAttachment &attachment,
                                      const TTransaction &transaction, const TFoundLinks &found)
{
    const QList<TGeneratorLink> links = found.GeneratorLinks();
    const TDatabaseFacts facts = FactsOfFoundLinks(found);
    const std::optional<QList<TGeneratorReading>> together =
        ReadGeneratorsTogether(attachment, transaction, links);
    QList<TLinkState> states;
    QList<TGeneratorReading> generators;
    QList<qsizetype> keysTogether;
    for (const TPlannedLink &planned : found.Links) {
        TLinkState state;
        state.Link = planned.Discovered.Link;
        TGeneratorReading generator;
        ReadInto(state, attachment, [&] {
            generator = together ? (*together)[states.size()]
                                 : ReadGenerator(attachment, transaction, state.Link);
            state.Value = generator.Value;
            state.Increment = generator.Increment;
        });
        // Over a server each call costs a round trip: read together, the
        // keys cost one for many links instead of one each.
        if (state.Value && KeyReadableAsInteger(planned))
            keysTogether << states.size();
        states << state;
        generators << generator;
    }
    const QList<std::optional<TColumnValue>> maxima =
        ReadKeysTogether(attachment, transaction, found, states, keysTogether);
    for (qsizetype position = 0; position < states.size(); ++position) {
        TLinkState &state = states[position];
        if (!state.Value)
            continue;
        ReadInto(state, attachment, [&] {
            const TDiscoveredLink &link = found.Links[position].Discovered;
            TLinkReading reading;
            if (maxima[position]) {
                reading.Generator = generators[position];
                TakeKeyMaximum(*maxima[position], link,
                               KeysReadAbove(link, reading.Generator.Value), reading);
            } else {
                reading =
                    ReadDiscoveredLink(attachment, transaction, facts, link, generators[position]);
            }
            state.Maximum = reading.Maximum;
            state.EmptyTable = reading.EmptyTable;
            state.Read = reading.Read;
        });
    }
    return states;
}

TGeneratorReading ReadGenerator(const TAttachment &attachment, const TTransaction &transaction,
                                const TGeneratorLink &link)
{
    const QList<std::optional<qint64>> values =
        SelectIntegers(attachment, transaction,
                       QStringLiteral("select %1 from rdb$database")
                           .arg(GeneratorColumns(attachment, link).join(QStringLiteral(", "))),
                       2);
    return {values[0].value_or(0), values[1]};
}

bool HasFirebird3Catalogue(const TDatabaseVersion &version)
{
    return version.OdsMajor >= 12;
}

QList<TLinkState> ReadGeneratorStates(const TAttachment &attachment,
                                      const TTransaction &transaction, const TDatabaseFacts &facts,
                                      const QList<TGeneratorLink> &links, TCheckDepth depth)
{
    // Over a server each call costs a round trip: read together, the
    // generators cost one for many links instead of one each.
    const std::optional<QList<TGeneratorReading>> together =
        links.size() > 1 ? ReadGeneratorsTogether(attachment, transaction, links) : std::nullopt;
    QList<TLinkState> states;
    for (const TGeneratorLink &link : links) {
        TLinkState state;
        state.Link = link;
        ReadInto(state, attachment, [&] {
            const TGeneratorReading generator = together
                                                    ? (*together)[states.size()]
                                                    : ReadGenerator(attachment, transaction, link);
            state.Value = generator.Value;
            state.Increment = generator.Increment;
        });
        const std::optional<TLinkFacts> column = facts.KeyColumnOf(link);
        state.IdentityKey = column && column->Identity != TIdentityKind::None;
        if (depth == TCheckDepth::GeneratorsAndKeys) {
            ReadInto(state, attachment, [&] {
                const TColumnValue maximum = ReadKeyMaximum(attachment, transaction, facts, link);
                state.EmptyTable = maximum.Kind == TColumnValue::TKind::Null;
                state.Maximum = GeneratorValueOf(maximum, link);
            });
        }
        states << state;
    }
    return states;
}
