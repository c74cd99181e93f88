#include "Transaction.h"

#include "ClientError.h"

#include <QSqlDatabase>
#include <QSqlError>

void TTransaction::StartTransaction()
{
    if (!Database->transaction())
        throw ClientError(Database->lastError());
    Active = true;
}

void TTransaction::Commit()
{
    // Qt forgets the handle even when the commit fails, so the transaction
    // counts as ended either way.
    Active = false;
    if (!Database->commit())
        throw ClientError(Database->lastError());
}

void TTransaction::EndBeforeClose() noexcept
{
    if (!Active)
        return;
    Active = false;
    if (!Database->commit())
        Database->rollback();
}
