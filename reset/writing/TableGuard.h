#pragma once

#include "GeneratorLink.h"

#include <QList>

#include <memory>
#include <optional>

class TAttachment;
class TTransaction;
struct TDatabaseFacts;

// A table whose largest key a reset reads.
struct TGuardedTable {
    TGeneratorLink Link;
    // Taken from every writer whatever the server's reads do: an identity's
    // restart sets the generator outright, and only a table held against new
    // inserts keeps the keys they would take meanwhile.
    bool AlwaysReserved = false;
};

// A transaction that takes every one of tables from every writer before it
// starts, waiting up to the lock timeout; one still held raises a TError that
// names the connections holding it.
std::unique_ptr<TTransaction> ReservingTransaction(const TAttachment &attachment,
                                                   const QList<TGuardedTable> &tables);

// The transaction a reset reads in, guarded against other connections'
// pending changes to every one of tables. The first link of a run learns the
// database's facts in it, for all of the run's links.
std::unique_ptr<TTransaction> GuardedTransaction(const TAttachment &attachment,
                                                 const QList<TGeneratorLink> &runLinks,
                                                 std::optional<TDatabaseFacts> &facts,
                                                 const QList<TGuardedTable> &tables);
