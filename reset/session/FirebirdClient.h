#pragma once

#include <firebird/Interface.h>

// The Firebird client library, loaded at run time rather than linked: a
// machine without it still starts the program, which then says what is
// missing, and the same code finds fbclient.dll on Windows.
namespace FirebirdClient
{

// Loads the client on the first call; raises a TError when it cannot.
// Safe to call from any thread.
Firebird::IMaster *Master();

} // namespace FirebirdClient
