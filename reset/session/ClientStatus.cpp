#include "ClientStatus.h"

#include "FirebirdClient.h"
#include "NewerErrorTexts.h"

#include <vector>

namespace
{

// The error codes of a status vector: each entry starts with isc_arg_gds and
// its code, followed by the arguments of the message.
QList<ISC_STATUS> CodesOf(const Firebird::IStatus &status)
{
    QList<ISC_STATUS> codes;
    const ISC_STATUS *entry = status.getErrors();
    while (*entry != isc_arg_end) {
        if (entry[0] == isc_arg_gds)
            codes << entry[1];
        entry += entry[0] == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

// The client's text, and what its words leave out. The codes are read only
// after the client has formatted the vector, as the error's own are: read
// before it, the Windows build crashed as it ended (an access fault in Qt's
// core library, under Wine) after some failed attaches.
QString MessageOf(const Firebird::IStatus &status)
{
    // Room for a few lines that each name a file by a path of the longest
    // length the system allows.
    std::vector<char> text(std::size_t{32} * 1024);
    Firebird::IUtil *util = FirebirdClient::Master()->getUtilInterface();
    const unsigned length =
        util->formatStatus(text.data(), text.size(), const_cast<Firebird::IStatus *>(&status));
    QString message = WithNewerErrorTexts(QString::fromUtf8(text.data(), length).trimmed(), status);
    // A file that is no database, or a damaged one, can meet the engine's
    // check of an encrypted page first, at the attach or at any later read,
    // and its words suggest neither.
    if (CodesOf(status).contains(isc_decrypt_error))
        message += QStringLiteral("\nIl file potrebbe essere danneggiato, o non essere un "
                                  "database Firebird: aprirne una copia integra, o un backup.");
    return message;
}

} // namespace

TClientError::TClientError(const Firebird::IStatus &status)
    : TError(MessageOf(status)), Codes(CodesOf(status))
{
}

TClientStatus::TClientStatus() : BaseStatusWrapper(FirebirdClient::Master()->getStatus()) {}

TClientStatus::~TClientStatus()
{
    dispose();
}

void TClientStatus::checkException(TClientStatus *status)
{
    if (status->dirty && (status->status->getState() & Firebird::IStatus::STATE_ERRORS))
        throw TClientError(*status->status);
}

bool TClientError::IsLockConflict() const
{
    return Has(isc_lock_conflict) || Has(isc_deadlock) || Has(isc_read_conflict) ||
           Has(isc_update_conflict) || Has(isc_lock_timeout);
}
