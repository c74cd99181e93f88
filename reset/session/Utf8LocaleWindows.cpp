#include "Utf8Locale.h"

// Windows hands file names to the client as UTF-16 through Qt, and the
// client takes them as UTF-8 (isc_dpb_utf8_filename), so no locale stands in
// between. The console, which shows bytes in a code page of its own, is
// written in UTF-16 by the command-line program instead.
void UseUtf8Locale() {}
