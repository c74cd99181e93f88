/*
 * Lets one thread end the attachments that others are using. Each TAbortableAttachment enters its
 * switch's list when built and leaves it when destroyed. Its pointer is set and cleared under the
 * switch's lock, while attaching and detaching run outside that lock. Abort() raises the flag and
 * then cancels every attachment stored so far.
 */
#include "AbortableAttachment.h"

#include "Error.h"

void TAbortSwitch::Abort() noexcept
{
    const std::lock_guard lock(Lock);
    Aborted = true;
    for (TAbortableAttachment *attachment : Attachments)
        if (attachment->Attachment)
            attachment->Attachment->Abort();
}

bool TAbortSwitch::IsAborted() const
{
    const std::lock_guard lock(Lock);
    return Aborted;
}

void TAbortSwitch::ThrowIfAborted() const
{
    if (IsAborted())
        throw TError(AbortedMessage);
}

TAbortableAttachment::TAbortableAttachment(TAbortSwitch &abortSwitch) : Switch(abortSwitch)
{
    const std::lock_guard lock(Switch.Lock);
    Switch.Attachments << this;
}

TAbortableAttachment::~TAbortableAttachment()
{
    Release();
    const std::lock_guard lock(Switch.Lock);
    Switch.Attachments.removeOne(this);
}

void TAbortableAttachment::Attach(const QString &databaseName, const TLogin &login,
                                  std::optional<TDatabaseVersion> knownVersion,
                                  const QString &knownAuthPlugin)
{
    Switch.ThrowIfAborted();
    std::unique_ptr<TAttachment> attachment;
    try {
        attachment =
            std::make_unique<TAttachment>(databaseName, login, knownVersion, knownAuthPlugin);
    } catch (const TError &) {
        // A failure that Abort() caused reports the switch's message, not the client's.
        Switch.ThrowIfAborted();
        throw;
    }
    {
        const std::lock_guard lock(Switch.Lock);
        Attachment = std::move(attachment);
    }
    // Catches an Abort() that ran before the store, when it could not reach this attachment.
    Switch.ThrowIfAborted();
}

void TAbortableAttachment::Release() noexcept
{
    TAttachment *attachment = nullptr;
    {
        const std::lock_guard lock(Switch.Lock);
        attachment = Attachment.get();
    }
    if (!attachment)
        return;
    try {
        attachment->Detach();
    } catch (const TError &) {
        // The attachment lets its handle go when it ends.
    }
    // Declared before the lock, so the TAttachment is destroyed after the lock is released.
    std::unique_ptr<TAttachment> ended;
    const std::lock_guard lock(Switch.Lock);
    ended = std::move(Attachment);
}
