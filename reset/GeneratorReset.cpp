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

TGeneratorReset::~TGeneratorReset()
{
    Release(IBDatabase1);
    Release(Anchor);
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

    Release(IBDatabase1);
    Attach(DatabasePath);
    const auto detachOnExit = qScopeGuard([this] { Release(IBDatabase1); });
    try {
        TTransaction IBTransaction1(*IBDatabase1, TTransactionKind::Guarded);
        const qint64 value = ReadMaximum(IBTransaction1, target);
        ExecuteStatement(*IBDatabase1, IBTransaction1, target.WritePrefix + QString::number(value));
        IBTransaction1.Commit();
    } catch (const TError &) {
        // What an abort leaves the client to say ("connection shutdown",
        // "Error reading data from the connection") is not what happened.
        ThrowIfAborted();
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
        Release(Anchor);
    });
    for (int index = 0; index < GeneratorTargetCount; ++index)
        ResetGenerator(DatabasePath, index);
}

void TGeneratorReset::Abort() noexcept
{
    const std::lock_guard lock(AttachmentLock);
    Aborted = true;
    for (const auto *slot : {&IBDatabase1, &Anchor})
        if (*slot)
            (*slot)->Abort();
}

void TGeneratorReset::ThrowIfAborted()
{
    const std::lock_guard lock(AttachmentLock);
    if (Aborted)
        throw TError(QStringLiteral("Reimpostazione interrotta"));
}

void TGeneratorReset::Attach(const QString &DatabasePath)
{
    ThrowIfAborted();
    Hold(IBDatabase1, std::make_unique<TAttachment>(DatabasePath));
    // Placed only after an attach has succeeded, so that every failure to
    // attach is still reported by the target's own attach.
    if (AnchorWanted && !Anchor) {
        try {
            Hold(Anchor, std::make_unique<TAttachment>(DatabasePath));
        } catch (const TError &) {
            // Without it the run is only slower; an abort is seen by the next step.
            AnchorWanted = false;
        }
    }
}

// The attach itself runs outside the lock: Abort() must never wait for a
// server that does not answer.
void TGeneratorReset::Hold(std::unique_ptr<TAttachment> &slot,
                           std::unique_ptr<TAttachment> attachment)
{
    {
        const std::lock_guard lock(AttachmentLock);
        slot = std::move(attachment);
    }
    ThrowIfAborted();
}

// The attachment stays where Abort() can reach it until it has detached: a
// server can stop answering during the detach too.
void TGeneratorReset::Release(std::unique_ptr<TAttachment> &slot) noexcept
{
    TAttachment *attachment = nullptr;
    {
        const std::lock_guard lock(AttachmentLock);
        attachment = slot.get();
    }
    if (!attachment)
        return;
    try {
        attachment->Detach();
    } catch (const TError &) {
        // The attachment lets its handle go when it ends.
    }
    std::unique_ptr<TAttachment> ended;
    const std::lock_guard lock(AttachmentLock);
    ended = std::move(slot);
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
