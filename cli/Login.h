#pragma once

#include "Attachment.h"

#include <QString>

#include <optional>

// The login for the databases, taken as Firebird's own tools take it: the
// user name from --user, else from ISC_USER; the password from the first
// line of the --password-file, else from ISC_PASSWORD. With none of these,
// the schema's fixed login. The login's Origin says where it came from.
// Raises a TError, for the user, when only half a login is given, or when
// the password file cannot be read or others can read it too.
TLogin LoginFrom(const std::optional<QString> &userName,
                 const std::optional<QString> &passwordFile);
