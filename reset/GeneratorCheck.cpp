#include "GeneratorCheck.h"

#include "Error.h"
#include "FirebirdClient.h"
#include "GeneratorTargets.h"
#include "KeyValue.h"
#include "Statement.h"
#include "Transaction.h"

#include <QScopeGuard>

namespace
{

qint64 WholeNumber(const TColumnValue &value, const QString &statement)
{
    if (value.Kind != TColumnValue::TKind::Integer || value.Scale != 0)
        throw TError(QStringLiteral("La lettura non ha dato un numero intero: %1").arg(statement));
    return value.Integer;
}

qint64 GeneratorValue(const TAttachment &attachment, const TTransaction &transaction,
                      const TGeneratorTarget &target)
{
    const QString statement =
        QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(target.GeneratorName);
    return WholeNumber(SelectValue(attachment, transaction, statement), statement);
}

// Empty when the database has no such generator. The name was created
// unquoted, so the catalogue holds it in capitals.
std::optional<qint64> GeneratorIncrement(const TAttachment &attachment,
                                         const TTransaction &transaction,
                                         const TGeneratorTarget &target)
{
    const QString statement =
        QStringLiteral("select (select rdb$generator_increment from rdb$generators "
                       "where rdb$generator_name = '%1') from rdb$database")
            .arg(target.GeneratorName.toUpper());
    const TColumnValue value = SelectValue(attachment, transaction, statement);
    if (value.Kind == TColumnValue::TKind::Null)
        return std::nullopt;
    return WholeNumber(value, statement);
}

// Runs one read, and keeps its first failure in the target's Error instead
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
    if (!Value || !Maximum)
        return std::nullopt;
    if (*Value < *Maximum)
        return TGeneratorStatus::Behind;
    return *Value == *Maximum ? TGeneratorStatus::Aligned : TGeneratorStatus::Ahead;
}

TGeneratorCheck::TGeneratorCheck()
{
    FirebirdClient::Master();
}

QList<TGeneratorState> TGeneratorCheck::CheckGenerators(const QString &databaseName,
                                                        const QList<int> &targetIndexes)
{
    return Read(databaseName, targetIndexes, TDepth::Everything);
}

QList<TGeneratorState> TGeneratorCheck::ReadGeneratorValues(const QString &databaseName,
                                                            const QList<int> &targetIndexes)
{
    return Read(databaseName, targetIndexes, TDepth::ValuesOnly);
}

QList<TGeneratorState> TGeneratorCheck::Read(const QString &databaseName,
                                             const QList<int> &targetIndexes, TDepth depth)
{
    RequireDatabaseName(databaseName);
    Attachment.Attach(databaseName);
    const auto detachOnExit = qScopeGuard([this] { Attachment.Release(); });
    QList<TGeneratorState> states;
    try {
        const TTransaction transaction(*Attachment, TTransactionKind::ReadOnly);
        for (const int index : targetIndexes) {
            const TGeneratorTarget &target = GeneratorTargets.at(index);
            TGeneratorState state;
            state.Index = index;
            ReadInto(state,
                     [&] { state.Value = GeneratorValue(*Attachment, transaction, target); });
            if (depth == TDepth::Everything) {
                ReadInto(state, [&] {
                    state.Increment = GeneratorIncrement(*Attachment, transaction, target);
                });
                ReadInto(state, [&] {
                    state.Maximum = GeneratorValueOf(
                        SelectValue(*Attachment, transaction, target.ReadStatement), target);
                });
            }
            AbortSwitch.ThrowIfAborted();
            states << state;
        }
    } catch (const TError &) {
        AbortSwitch.ThrowIfAborted();
        throw;
    }
    return states;
}
