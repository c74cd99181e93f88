#pragma once

#include <QString>

struct TGeneratorLink;

// Why the reset cannot tell whether link's generator was moved to aim.
enum class TDoubtCause {
    // The request failed without the database's answer, and reading the
    // generator again on a new connection failed as well.
    Unanswered,
    // The reset was aborted while the request was on its way.
    Aborted,
};

// The message for a link whose generator may or may not have been moved:
// what happened, and how the technician can find out on the database named
// databaseName. For Unanswered, requestError and readError are the
// client's words for the two failures.
QString UnknownOutcomeMessage(TDoubtCause cause, const QString &databaseName,
                              const TGeneratorLink &link, qint64 aim,
                              const QString &requestError = {}, const QString &readError = {});
