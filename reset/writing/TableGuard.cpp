#include "TableGuard.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "DatabaseFacts.h"
#include "TableHolders.h"
#include "Transaction.h"

#include <QSet>

#include <algorithm>

namespace
{

// On a server that runs read consistency the read cannot wait for pending
// changes, so the transaction takes the table from every writer before it
// starts instead. A table the catalogue does not know cannot be reserved; its
// read then fails with the server's own words.
bool NeedsReservation(const TDatabaseFacts &facts, const TGuardedTable &table)
{
    return table.AlwaysReserved || (facts.ReadConsistency && facts.KeyColumnOf(table.Link));
}

QString TableName(const TGuardedTable &table)
{
    return CatalogueName(table.Link, table.Link.TableName);
}

} // namespace

std::unique_ptr<TTransaction> ReservingTransaction(const TAttachment &attachment,
                                                   const QList<TGuardedTable> &tables)
{
    QList<TReservedTable> reserved;
    QSet<QString> names;
    for (const TGuardedTable &table : tables) {
        const QString name = TableName(table);
        if (!names.contains(name))
            reserved << TReservedTable{name};
        names.insert(name);
    }
    try {
        return std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded, reserved);
    } catch (const TClientError &error) {
        if (!error.IsLockConflict())
            throw;
    }
    // The server does not say which table it could not take: each one on its
    // own, without waiting, shows.
    for (const TGuardedTable &table : tables) {
        try {
            const TTransaction alone(attachment, TTransactionKind::NoWait,
                                     TReservedTable{TableName(table)});
        } catch (const TClientError &error) {
            if (error.IsLockConflict())
                throw TableHeldByOthers(attachment, table.Link);
            throw;
        }
    }
    throw TableHeldByOthers(attachment, tables.first().Link);
}

std::unique_ptr<TTransaction> GuardedTransaction(const TAttachment &attachment,
                                                 const QList<TGeneratorLink> &runLinks,
                                                 std::optional<TDatabaseFacts> &facts,
                                                 const QList<TGuardedTable> &tables)
{
    const auto anyNeedsReservation = [&] {
        return std::any_of(tables.begin(), tables.end(), [&](const TGuardedTable &table) {
            return NeedsReservation(*facts, table);
        });
    };
    if (facts && anyNeedsReservation())
        return ReservingTransaction(attachment, tables);
    auto transaction = std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded);
    if (!facts) {
        facts = ReadDatabaseFacts(attachment, *transaction, runLinks);
        if (anyNeedsReservation()) {
            transaction.reset();
            return ReservingTransaction(attachment, tables);
        }
    }
    return transaction;
}
