#pragma once

#include "AbortableAttachment.h"
#include "GeneratorTargets.h"
#include "LinkPlan.h"
#include "LinkState.h"

#include <QList>
#include <QString>

#include <utility>

// Reads generators and their tables without changing anything: one
// attachment and one read-only transaction for each call.
class TGeneratorCheck
{
public:
    // Loads the database client; raises a TError when it cannot.
    explicit TGeneratorCheck(TLogin login = ClinicLogin());
    TGeneratorCheck(const TGeneratorCheck &) = delete;
    TGeneratorCheck &operator=(const TGeneratorCheck &) = delete;

    // Value, increment and maximum of each of the links, in that order. The
    // maximum is read as the reset reads it. A link that cannot be read keeps
    // its Error and the others are still read; a database that cannot be
    // reached at all raises a TError.
    QList<TLinkState> CheckGenerators(const QString &databaseName,
                                      const QList<TGeneratorLink> &links);

    // The links the database's catalogue shows, on an attachment of its own.
    TFoundLinks FindLinks(const QString &databaseName);
    // The links the catalogue shows, each read as ReadFoundLinkStates reads
    // them, with the key each generator hands out next where its column
    // holds it already (TakenNextKey), on one attachment and in one
    // transaction.
    std::pair<TFoundLinks, QList<TLinkState>> CheckFoundLinks(const QString &databaseName);

    // Callable from any thread: ends the call that is running, which then
    // raises "Controllo interrotto", as does every later call.
    void Abort() noexcept { AbortSwitch.Abort(); }

private:
    // Runs read on the database's attachment, in one read-only transaction.
    template <typename TRead> auto Read(const QString &databaseName, const TRead &read);

    const TLogin Login;
    TAbortSwitch AbortSwitch{QStringLiteral("Controllo interrotto")};
    TAbortableAttachment Attachment{AbortSwitch};
};
