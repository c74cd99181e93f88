#pragma once

#include <QFile>

// A password that others can read is no secret: an open file that the
// system lets anyone but its owner read raises a TError, as ssh refuses
// such a key.
void RequireOwnerOnly(const QFile &file);
