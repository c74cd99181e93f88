/*
 * Runs read-only checks on a database. Read attaches, opens one read-only transaction, runs the
 * reading it is given and detaches on every exit; each of the three public calls passes it a
 * reading of generators, of catalogue links, or of both with their next keys. An abort switch
 * shared with the attachment turns any result or error into the abort's own error once Abort was
 * called.
 */
#include "GeneratorCheck.h"

#include "DatabaseFacts.h"
#include "Error.h"
#include "FirebirdClient.h"
#include "GeneratorRead.h"
#include "KeyValue.h"
#include "LinkErrorText.h"
#include "NextKeyRead.h"
#include "SqlText.h"
#include "Statement.h"
#include "Transaction.h"

#include <QScopeGuard>

TGeneratorCheck::TGeneratorCheck(TLogin login) : Login(std::move(login))
{
    FirebirdClient::Master();
}

template <typename TRead> auto TGeneratorCheck::Read(const QString &databaseName, const TRead &read)
{
    RequireDatabaseName(databaseName);
    Attachment.Attach(databaseName, Login);
    // Declared before the transaction, the guard runs after it ends, so the attachment is released
    // only once the transaction is gone.
    const auto detachOnExit = qScopeGuard([this] { Attachment.Release(); });
    try {
        const TTransaction transaction(*Attachment, TTransactionKind::ReadOnly);
        auto result = read(transaction);
        AbortSwitch.ThrowIfAborted();
        return result;
    } catch (const TError &) {
        // An abort makes the read fail too; checking here raises the abort's error in place of the
        // read's.
        AbortSwitch.ThrowIfAborted();
        throw;
    }
}

QList<TLinkState> TGeneratorCheck::CheckGenerators(const QString &databaseName,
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

std::pair<TFoundLinks, QList<TLinkState>>
TGeneratorCheck::CheckFoundLinks(const QString &databaseName)
{
    return Read(databaseName, [&](const TTransaction &transaction) {
        TFoundLinks found = ::FindLinks(*Attachment, transaction);
        QList<TLinkState> states = ReadFoundLinkStates(*Attachment, transaction, found);
        const QList<TNextKey> next =
            ReadNextKeys(*Attachment, transaction, found.DiscoveredLinks());
        // Relies on states and next lining up position by position with the discovered links.
        for (qsizetype position = 0; position < next.size(); ++position)
            if (next[position].Taken)
                states[position].TakenNextKey = next[position].Key;
        return std::pair(std::move(found), std::move(states));
    });
}
