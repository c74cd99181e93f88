#pragma once

#include "Error.h"

#include <firebird/Interface.h>

#include <QList>

// A failure reported by the database client. Its message is the client's own
// text, one line per entry of the status vector, as Firebird's tools print it.
class TClientError : public TError
{
public:
    explicit TClientError(const Firebird::IStatus &status);

    // Whether the client reported this error code anywhere in its status.
    bool Has(ISC_STATUS code) const { return Codes.contains(code); }
    // The client's words for a lock that another connection's transaction
    // holds.
    bool IsLockConflict() const;

private:
    QList<ISC_STATUS> Codes;
};

// A status vector for one call into the client: any error the call reports
// is raised as a TClientError when the call returns.
class TClientStatus : public Firebird::BaseStatusWrapper<TClientStatus>
{
public:
    TClientStatus();
    ~TClientStatus() override;
    TClientStatus(const TClientStatus &) = delete;
    TClientStatus &operator=(const TClientStatus &) = delete;

    static void checkException(TClientStatus *status);
};
