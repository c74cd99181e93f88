#pragma once

#include <firebird/Interface.h>

#include <QString>

// The Firebird 3 client writes an error code newer than itself as "unknown
// ISC error N", and drops the arguments the server sent with it; a Firebird
// 4 server sends such codes, one with every permission it refuses. Returns
// text, the client's formatting of status, with each such line in Italian,
// its arguments kept.
QString WithNewerErrorTexts(const QString &text, const Firebird::IStatus &status);
