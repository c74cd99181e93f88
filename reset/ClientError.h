#pragma once

#include "Error.h"

class QSqlError;

// The error to raise for a failure of the database client: it carries the
// client's own text, not Qt's summary of it.
TError ClientError(const QSqlError &error);
