#include "GeneratorReset.h"

#include "ClientStatus.h"
#include "Error.h"
#include "FirebirdClient.h"
#include "KeyValue.h"
#include "Statement.h"
#include "Transaction.h"

#include <QScopeGuard>

namespace
{

TError PendingChanges(const TGeneratorTarget &target)
{
    return TError(QStringLiteral("La tabella %1 ha modifiche non ancora confermate da un'altra "
                                 "connessione: il generatore %2 non è stato modificato. "
                                 "Riprovare quando saranno confermate o annullate.")
                      .arg(target.TableName, target.GeneratorName));
}

bool IsLockConflict(const TClientError &error)
{
    return error.Has(isc_lock_conflict) || error.Has(isc_deadlock) ||
           error.Has(isc_read_conflict) || error.Has(isc_update_conflict) ||
           error.Has(isc_lock_timeout);
}

} // namespace

TGeneratorReset::TGeneratorReset()
{
    FirebirdClient::Master();
}

void TGeneratorReset::ResetGenerator(const QString &DatabasePath, int Index)
{
    RequireDatabaseName(DatabasePath);
    if (Index < 0 || Index >= GeneratorTargetCount)
        throw TError(QStringLiteral("Tabella non valida: %1").arg(Index));
    const TGeneratorTarget &target = GeneratorTargets[Index];

    IBDatabase1.Release();
    Attach(DatabasePath);
    const auto detachOnExit = qScopeGuard([this] { IBDatabase1.Release(); });
    try {
        TTransaction IBTransaction1(*IBDatabase1, TTransactionKind::Guarded);
        const qint64 value = ReadMaximum(IBTransaction1, target);
        ExecuteStatement(*IBDatabase1, IBTransaction1, target.WritePrefix + QString::number(value));
        IBTransaction1.Commit();
    } catch (const TError &) {
        AbortSwitch.ThrowIfAborted();
        throw;
    }
}

void TGeneratorReset::ResetAllGenerators(const QString &DatabasePath)
{
    // Over a server the anchor's own attach and detach cost more round trips
    // than keeping the database open saves, from a 10 ms round trip on.
    AnchorWanted = !NamesDatabaseOnServer(DatabasePath);
    const auto releaseAnchor = qScopeGuard([this] {
        AnchorWanted = false;
        Anchor.Release();
    });
    for (int index = 0; index < GeneratorTargetCount; ++index)
        ResetGenerator(DatabasePath, index);
}

void TGeneratorReset::Attach(const QString &DatabasePath)
{
    IBDatabase1.Attach(DatabasePath);
    // Placed only after an attach has succeeded, so that every failure to
    // attach is still reported by the target's own attach.
    if (AnchorWanted && !Anchor) {
        try {
            Anchor.Attach(DatabasePath);
        } catch (const TError &) {
            // Without it the run is only slower; an abort is seen by the next step.
            AnchorWanted = false;
        }
    }
}

qint64 TGeneratorReset::ReadMaximum(const TTransaction &IBTransaction1,
                                    const TGeneratorTarget &target)
{
    try {
        return GeneratorValueOf(SelectValue(*IBDatabase1, IBTransaction1, target.ReadStatement),
                                target);
    } catch (const TClientError &error) {
        // The read met a row that another connection has changed and not yet
        // committed, and that connection did not end its transaction within
        // the lock timeout. Its key may lie above the maximum: once committed
        // it would collide with the generator's next values.
        if (IsLockConflict(error))
            throw PendingChanges(target);
        throw;
    }
}
