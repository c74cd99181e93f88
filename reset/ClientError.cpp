#include "ClientError.h"

#include <QSqlError>

TError ClientError(const QSqlError &error)
{
    // Qt's own failures (a driver that did not load, say) have no client text.
    const QString clientText = error.databaseText();
    return TError(clientText.isEmpty() ? error.text() : clientText);
}
