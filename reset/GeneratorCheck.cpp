#include "GeneratorCheck.h"

#include "DatabaseFacts.h"
#include "DiscoveredLinkReset.h"
#include "Error.h"
#include "FirebirdClient.h"
#include "KeyValue.h"
#include "SqlText.h"
#include "Statement.h"
#include "Transaction.h"

#include <QScopeGuard>

namespace
{

// Runs one read, and keeps its first failure in the link's Error instead
// of ending the others.
template <typename TReadFunction> void ReadInto(TGeneratorState &state, const TReadFunction &read)
{
    try {
        read();
    } catch (const TError &error) {
        if (state.Error.isEmpty())
            state.Error = error.Message();
    }
}

} // namespace

std::optional<TGeneratorStatus> TGeneratorState::Status() const
{
    if (!Value)
        return std::nullopt;
    if (!Maximum)
        return Read == TKeyRead::FromGenerator ? std::optional(TGeneratorStatus::Ahead)
                                               : std::nullopt;
    if (*Value < *Maximum)
        return TGeneratorStatus::Behind;
    return *Value == *Maximum ? TGeneratorStatus::Aligned : TGeneratorStatus::Ahead;
}

namespace
{

// The columns that read link's generator: its value and its increment.
QString GeneratorColumns(const TAttachment &attachment, const TGeneratorLink &link)
{
    const QString increment =
        HasFirebird3Catalogue(attachment.DatabaseVersion())
            ? QStringLiteral("(select rdb$generator_increment from rdb$generators "
                             "where rdb$generator_name = %1)")
                  .arg(StringLiteral(CatalogueName(link, link.GeneratorName)))
            : QStringLiteral("null");
    return QStringLiteral("gen_id(%1, 0), %2")
        .arg(StatementName(link, link.GeneratorName, attachment.Dialect()), increment);
}

// Links read together in one statement: a statement of this many stays well
// inside the length Firebird 3 takes.
constexpr qsizetype GeneratorsPerStatement = 50;

// The generators of links, a call to the server for each
// GeneratorsPerStatement of them; empty where one cannot be read, as a
// generator that does not exist, which then fails the whole statement.
std::optional<QList<TGeneratorReading>> ReadGeneratorsTogether(const TAttachment &attachment,
                                                               const TTransaction &transaction,
                                                               const QList<TGeneratorLink> &links)
{
    QList<TGeneratorReading> readings;
    try {
        for (qsizetype first = 0; first < links.size(); first += GeneratorsPerStatement) {
            const QList<TGeneratorLink> some = links.mid(first, GeneratorsPerStatement);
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
    for (const TPlannedLink &planned : found.Links) {
        TKeyColumn column;
        column.FieldType = planned.Discovered.Facts.FieldType;
        column.Scale = planned.Discovered.Facts.Scale;
        facts.KeyColumns.append({planned.Discovered.Link, column});
    }
    return facts;
}

} // namespace

QList<TGeneratorState> ReadFoundLinkStates(const TAttachment &attachment,
                                           const TTransaction &transaction,
                                           const TFoundLinks &found)
{
    const QList<TGeneratorLink> links = found.GeneratorLinks();
    const TDatabaseFacts facts = FactsOfFoundLinks(found);
    const std::optional<QList<TGeneratorReading>> together =
        ReadGeneratorsTogether(attachment, transaction, links);
    QList<TGeneratorState> states;
    for (const TPlannedLink &planned : found.Links) {
        TGeneratorState state;
        state.Link = planned.Discovered.Link;
        ReadInto(state, [&] {
            const TGeneratorReading generator =
                together ? (*together)[states.size()]
                         : ReadGenerator(attachment, transaction, state.Link);
            state.Value = generator.Value;
            state.Increment = generator.Increment;
            const TLinkReading reading =
                ReadDiscoveredLink(attachment, transaction, facts, planned.Discovered, generator);
            state.Maximum = reading.Maximum;
            state.EmptyTable = reading.EmptyTable;
            state.Read = reading.Read;
        });
        states << state;
    }
    return states;
}

TGeneratorReading ReadGenerator(const TAttachment &attachment, const TTransaction &transaction,
                                const TGeneratorLink &link)
{
    const QList<std::optional<qint64>> values = SelectIntegers(
        attachment, transaction,
        QStringLiteral("select %1 from rdb$database").arg(GeneratorColumns(attachment, link)), 2);
    return {values[0].value_or(0), values[1]};
}

bool HasFirebird3Catalogue(const TDatabaseVersion &version)
{
    return version.OdsMajor >= 12;
}

QList<TGeneratorState> ReadGeneratorStates(const TAttachment &attachment,
                                           const TTransaction &transaction,
                                           const TDatabaseFacts &facts,
                                           const QList<TGeneratorLink> &links, TCheckDepth depth)
{
    // Over a server each call costs a round trip: read together, the
    // generators cost one for many links instead of one each.
    const std::optional<QList<TGeneratorReading>> together =
        links.size() > 1 ? ReadGeneratorsTogether(attachment, transaction, links) : std::nullopt;
    QList<TGeneratorState> states;
    for (const TGeneratorLink &link : links) {
        TGeneratorState state;
        state.Link = link;
        ReadInto(state, [&] {
            const TGeneratorReading generator = together
                                                    ? (*together)[states.size()]
                                                    : ReadGenerator(attachment, transaction, link);
            state.Value = generator.Value;
            state.Increment = generator.Increment;
        });
        const std::optional<TKeyColumn> column = facts.KeyColumnOf(link);
        state.IdentityKey = column && column->Identity;
        if (depth == TCheckDepth::GeneratorsAndKeys) {
            ReadInto(state, [&] {
                const TColumnValue maximum = ReadKeyMaximum(attachment, transaction, facts, link);
                state.EmptyTable = maximum.Kind == TColumnValue::TKind::Null;
                state.Maximum = GeneratorValueOf(maximum, link);
            });
        }
        states << state;
    }
    return states;
}

TGeneratorCheck::TGeneratorCheck(TLogin login) : Login(std::move(login))
{
    FirebirdClient::Master();
}

template <typename TRead> auto TGeneratorCheck::Read(const QString &databaseName, const TRead &read)
{
    RequireDatabaseName(databaseName);
    Attachment.Attach(databaseName, Login);
    const auto detachOnExit = qScopeGuard([this] { Attachment.Release(); });
    try {
        const TTransaction transaction(*Attachment, TTransactionKind::ReadOnly);
        auto result = read(transaction);
        AbortSwitch.ThrowIfAborted();
        return result;
    } catch (const TError &) {
        AbortSwitch.ThrowIfAborted();
        throw;
    }
}

QList<TGeneratorState> TGeneratorCheck::CheckGenerators(const QString &databaseName,
                                                        const QList<TGeneratorLink> &links)
{
    return Read(databaseName, [&](const TTransaction &transaction) {
        const TDatabaseFacts facts =
            ReadDatabaseFacts(*Attachment, transaction, links,
                              HasFirebird3Catalogue((*Attachment).DatabaseVersion()));
        return ReadGeneratorStates(*Attachment, transaction, facts, links,
                                   TCheckDepth::GeneratorsAndKeys);
    });
}

TFoundLinks TGeneratorCheck::FindLinks(const QString &databaseName)
{
    return Read(databaseName, [&](const TTransaction &transaction) {
        return ::FindLinks(*Attachment, transaction);
    });
}

std::pair<TFoundLinks, QList<TGeneratorState>>
TGeneratorCheck::CheckFoundLinks(const QString &databaseName)
{
    return Read(databaseName, [&](const TTransaction &transaction) {
        TFoundLinks found = ::FindLinks(*Attachment, transaction);
        QList<TGeneratorState> states = ReadFoundLinkStates(*Attachment, transaction, found);
        return std::pair(std::move(found), std::move(states));
    });
}
