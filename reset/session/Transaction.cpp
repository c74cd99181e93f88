/*
 * Builds a Firebird transaction parameter block from the kind and any reserved tables, then starts
 * the transaction on the attachment in a single call. The destructor rolls back whatever is still
 * active. Commit clears the handle, so a committed transaction is never rolled back.
 */
#include "Transaction.h"

#include "Attachment.h"
#include "ClientStatus.h"

#include <vector>

namespace
{

std::vector<unsigned char> ParameterBlock(TTransactionKind kind)
{
    switch (kind) {
    case TTransactionKind::Guarded:
        // isc_tpb_lock_timeout is followed by a one-byte length, here 1, and then that byte:
        // LockTimeoutSeconds, so 5 seconds.
        return {isc_tpb_version3,
                isc_tpb_write,
                isc_tpb_read_committed,
                isc_tpb_no_rec_version,
                isc_tpb_wait,
                isc_tpb_lock_timeout,
                1,
                LockTimeoutSeconds};
    case TTransactionKind::ReadOnly:
        return {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                isc_tpb_nowait};
    case TTransactionKind::NoWait:
        return {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                isc_tpb_nowait};
    case TTransactionKind::ReadWrite:
        break;
    }
    // ReadWrite breaks out of the switch and lands here, the waiting counterpart of NoWait.
    return {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
            isc_tpb_wait};
}

void Reserve(std::vector<unsigned char> &tpb, const TReservedTable &reserved)
{
    const QByteArray name = reserved.Name.toUtf8();
    tpb.push_back(isc_tpb_lock_read);
    // Each reservation is lock_read, a one-byte name length, the UTF-8 name, then protected. For
    // example, "ORDERS" adds the length byte 6 and six name bytes.
    tpb.push_back(static_cast<unsigned char>(name.size()));
    tpb.insert(tpb.end(), name.cbegin(), name.cend());
    tpb.push_back(isc_tpb_protected);
}

} // namespace

TTransaction::TTransaction(const TAttachment &attachment, TTransactionKind kind,
                           const std::optional<TReservedTable> &reserved)
    : TTransaction(attachment, kind,
                   reserved ? QList<TReservedTable>{*reserved} : QList<TReservedTable>())
{
}

TTransaction::TTransaction(const TAttachment &attachment, TTransactionKind kind,
                           const QList<TReservedTable> &reserved)
{
    std::vector<unsigned char> tpb = ParameterBlock(kind);
    for (const TReservedTable &table : reserved)
        Reserve(tpb, table);
    TClientStatus status;
    // Reservations are appended after the kind's options, so every table is taken by this one
    // start or none is. If the start yields no handle, Transaction stays null, and the destructor
    // checks for that.
    Transaction = attachment.Handle()->startTransaction(&status, tpb.size(), tpb.data());
}

TTransaction::~TTransaction()
{
    if (!Transaction)
        return;
    try {
        TClientStatus status;
        // After an active transaction is rolled back, the handle is not used again.
        Transaction->rollback(&status);
    } catch (const TError &) {
        // The connection is gone, and the server rolls back on its own.
        Transaction->release();
    }
}

void TTransaction::Commit()
{
    TClientStatus status;
    Transaction->commit(&status);
    // Clearing the handle is what keeps the destructor from rolling back a transaction that is
    // already committed.
    Transaction = nullptr;
}
