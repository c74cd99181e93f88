#pragma once

#include "GeneratorLink.h"

#include <QString>

class TError;

// The message of error, met on link by userName's attachment, in words a
// technician can act on where the client's own do not say what to do: a
// generator the user may not use names the column it feeds and the grant.
QString LinkErrorText(const TError &error, const TGeneratorLink &link, const QString &userName);
