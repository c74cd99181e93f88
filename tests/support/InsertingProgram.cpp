/*
 * Runs the insert loop on a thread that the constructor starts. The thread stops once Stopping is
 * set, counts committed rows and duplicate-key refusals in atomics, and records any other failure
 * as text, which Stop() raises only after joining the thread.
 */
#include "InsertingProgram.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "Statement.h"
#include "Transaction.h"

#include <stdexcept>

TInsertingProgram::TInsertingProgram(const QString &databaseName, int rollbackEvery)
    : Inserter(
          [this, databaseName, rollbackEvery] { InsertUntilStopped(databaseName, rollbackEvery); })
{
}

TInsertingProgram::~TInsertingProgram()
{
    Stopping = true;
    if (Inserter.joinable())
        Inserter.join();
}

void TInsertingProgram::Stop()
{
    Stopping = true;
    Inserter.join();
    // Failure is read only after the join, so the thread has finished writing it.
    if (!Failure.empty())
        throw std::runtime_error(Failure);
}

void TInsertingProgram::InsertUntilStopped(const QString &databaseName, int rollbackEvery)
{
    try {
        const TAttachment attachment(
            databaseName, TLogin{QStringLiteral("SYSDBA"), QStringLiteral("vobrexilt"), {}});
        // Stopping is checked only between inserts, so an insert already in progress runs to its
        // end.
        for (int insert = 1; !Stopping; ++insert) {
            TTransaction transaction(attachment, TTransactionKind::ReadWrite);
            try {
                ExecuteStatement(attachment, transaction,
                                 QStringLiteral("insert into clinica (autoid) "
                                                "values (next value for cod_clin_gen)"));
                // Skipping the commit leaves this transaction uncommitted when it goes out of
                // scope, and the key it took is not counted.
                if (rollbackEvery > 0 && insert % rollbackEvery == 0)
                    continue;
                transaction.Commit();
                ++InsertedRows;
            } catch (const TClientError &error) {
                // Any other client error is rethrown to the outer catch, which records it and ends
                // the loop.
                if (!error.Has(isc_unique_key_violation) && !error.Has(isc_no_dup))
                    throw;
                ++Duplicates;
            }
        }
    } catch (const std::exception &error) {
        Failure = error.what();
    }
}
