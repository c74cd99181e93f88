#include "EngineWarmUp.h"

// The Windows build has no embedded engine: a local path goes to the
// Firebird server installed on the desktop, which is up already. A scratch
// database would only be created by that server in the user's folder.
void WarmUpEmbeddedEngine() noexcept {}
