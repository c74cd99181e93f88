#pragma once

#include "Attachment.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class TAbortableAttachment;

// Ends the work of a session's attachments from another thread, at any
// moment: while they attach, work or detach. Once it has been pulled, every
// later attach raises its message, and so does every failure it caused,
// whose own texts ("connection shutdown") would not say what happened.
class TAbortSwitch
{
public:
    explicit TAbortSwitch(QString abortedMessage) : AbortedMessage(std::move(abortedMessage)) {}

    // Callable from any thread.
    void Abort() noexcept;
    bool IsAborted() const;
    void ThrowIfAborted() const;

private:
    friend class TAbortableAttachment;

    mutable std::mutex Lock;
    bool Aborted = false;
    const QString AbortedMessage;
    QList<TAbortableAttachment *> Attachments;
};

// An attachment that its session's switch can abort. It is set and cleared
// under the switch's lock; the attach and the detach run outside it, so that
// Abort() never waits for a server that does not answer.
class TAbortableAttachment
{
public:
    explicit TAbortableAttachment(TAbortSwitch &abortSwitch);
    ~TAbortableAttachment();
    TAbortableAttachment(const TAbortableAttachment &) = delete;
    TAbortableAttachment &operator=(const TAbortableAttachment &) = delete;

    // As TAttachment's constructor.
    void Attach(const QString &databaseName, const TLogin &login,
                std::optional<TDatabaseVersion> knownVersion = std::nullopt,
                const QString &knownAuthPlugin = {});
    // Detaches, if attached; the attachment stays where Abort() reaches it
    // until it has detached, since a server can stop answering then too.
    void Release() noexcept;

    explicit operator bool() const { return Attachment != nullptr; }
    const TAttachment &operator*() const { return *Attachment; }

private:
    friend class TAbortSwitch;

    TAbortSwitch &Switch;
    std::unique_ptr<TAttachment> Attachment;
};
