#include "DatabaseAnchor.h"

TDatabaseAnchor::TDatabaseAnchor(const QSqlDatabase &connection)
    : ConnectionName(connection.connectionName() + QStringLiteral("-anchor")),
      Database(QSqlDatabase::cloneDatabase(connection, ConnectionName))
{
    Database.open();
}

TDatabaseAnchor::~TDatabaseAnchor()
{
    // No statement ever runs here, so no transaction can stand in the way of
    // the detach.
    Database.close();
    Database = QSqlDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
}
