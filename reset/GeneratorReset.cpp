#include "GeneratorReset.h"

#include "ClientError.h"
#include "Error.h"
#include "KeyValue.h"

#include <QScopeGuard>
#include <QSqlError>

#include <atomic>

namespace
{

QString UniqueConnectionName()
{
    static std::atomic<int> counter = 0;
    return QStringLiteral("SetGenerator-%1").arg(++counter);
}

} // namespace

TGeneratorReset::TGeneratorReset()
    : ConnectionName(UniqueConnectionName()),
      IBDatabase1(QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), ConnectionName))
{
    if (!IBDatabase1.isValid()) {
        IBDatabase1 = QSqlDatabase();
        QSqlDatabase::removeDatabase(ConnectionName);
        throw TError(QStringLiteral("Impossibile caricare il driver Firebird di Qt (QIBASE) "
                                    "o la libreria client di Firebird (libfbclient)."));
    }
    IBDatabase1.setUserName(QStringLiteral("sysdba"));
    IBDatabase1.setPassword(QStringLiteral("vobrexilt"));
}

TGeneratorReset::~TGeneratorReset()
{
    Close();
    IBDatabase1 = QSqlDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
}

void TGeneratorReset::ResetGenerator(const QString &DatabasePath, int Index)
{
    if (DatabasePath.isEmpty())
        throw TError(QStringLiteral("Scegliere un file"));
    // The client takes the name as a C string: it would end at the NUL and
    // name another file, silently.
    if (DatabasePath.contains(QChar::Null))
        throw TError(QStringLiteral("Il percorso del file contiene un carattere nullo"));
    if (Index < 0 || Index >= GeneratorTargetCount)
        throw TError(QStringLiteral("Tabella non valida: %1").arg(Index));
    const TGeneratorTarget &target = GeneratorTargets[Index];

    Close();
    Open(DatabasePath);
    const auto closeOnExit = qScopeGuard([this] { Close(); });
    RefusePendingChanges(target);
    IBTransaction1.StartTransaction();
    const qint64 value = ReadMaximum(target);
    WriteGenerator(target, value);
    IBTransaction1.Commit();
}

void TGeneratorReset::ResetAllGenerators(const QString &DatabasePath)
{
    AnchorWanted = true;
    const auto releaseAnchor = qScopeGuard([this] {
        AnchorWanted = false;
        Anchor.reset();
    });
    for (int index = 0; index < GeneratorTargetCount; ++index)
        ResetGenerator(DatabasePath, index);
}

void TGeneratorReset::Open(const QString &DatabasePath)
{
    IBDatabase1.setDatabaseName(DatabasePath);
    if (!IBDatabase1.open())
        throw ClientError(IBDatabase1.lastError());
    // Placed only after an attach has succeeded, so that every failure to
    // attach is still reported by the target's own attach, exactly as before.
    if (AnchorWanted && !Anchor)
        Anchor.emplace(IBDatabase1);
    IBSQL1.emplace(IBDatabase1);
    IBSQL2.emplace(IBDatabase1);
    IBSQL2->setForwardOnly(true);
}

void TGeneratorReset::Close() noexcept
{
    // Statements are freed while still attached, and the transaction is ended
    // before the detach, which Firebird refuses under an open transaction.
    IBSQL1.reset();
    IBSQL2.reset();
    IBTransaction1.EndBeforeClose();
    IBDatabase1.close();
}

qint64 TGeneratorReset::ReadMaximum(const TGeneratorTarget &target)
{
    if (!IBSQL2->exec(target.ReadStatement))
        throw ClientError(IBSQL2->lastError());
    if (!IBSQL2->next())
        throw ClientError(IBSQL2->lastError());
    const QVariant maximum = IBSQL2->value(0);
    const std::optional<qint64> value = GeneratorValueOf(maximum);
    if (!value)
        throw TError(QStringLiteral("Il valore massimo di %1.%2 non è un numero intero: %3")
                         .arg(target.TableName, target.KeyColumn, maximum.toString()));
    return *value;
}

// Rows that another transaction has inserted or changed but not yet committed
// are invisible to the read, and their keys may lie above the maximum: once
// committed they would sit above the generator and collide with its next
// values. The monitoring tables show such transactions, so the generator is
// left alone while any of them is active.
//
// The check runs in a transaction of its own, before the reset's transaction
// starts, so that the read's snapshot includes every change the check saw
// committed. Run inside that transaction it would miss a change committed in
// between: invisible to the snapshot and no longer pending.
void TGeneratorReset::RefusePendingChanges(const TGeneratorTarget &target)
{
    QSqlQuery pendingWriters(IBDatabase1);
    const QString statement =
        QStringLiteral("select count(*) from mon$table_stats ts "
                       "join mon$transactions tr on tr.mon$stat_id = ts.mon$stat_id "
                       "join mon$record_stats rs on rs.mon$stat_id = ts.mon$record_stat_id "
                       "where ts.mon$stat_group = 2 and ts.mon$table_name = '%1' "
                       "and tr.mon$attachment_id <> current_connection "
                       "and (rs.mon$record_inserts > 0 or rs.mon$record_updates > 0)")
            .arg(target.TableName.toUpper());
    if (!pendingWriters.exec(statement) || !pendingWriters.next())
        throw ClientError(pendingWriters.lastError());
    if (pendingWriters.value(0).toLongLong() > 0)
        throw TError(QStringLiteral("La tabella %1 ha modifiche non ancora confermate da un'altra "
                                    "connessione: il generatore %2 non è stato modificato. "
                                    "Riprovare quando saranno confermate o annullate.")
                         .arg(target.TableName, target.GeneratorName));
}

void TGeneratorReset::WriteGenerator(const TGeneratorTarget &target, qint64 value)
{
    if (!IBSQL1->exec(target.WritePrefix + QString::number(value)))
        throw ClientError(IBSQL1->lastError());
}
