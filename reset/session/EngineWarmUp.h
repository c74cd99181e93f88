#pragma once

// The first attach in a process that opens a local file brings the embedded
// engine up: its plugins, its search for the ICU libraries, its lock and
// mapping tables and its threads. That costs several times a whole reset of
// a small database, and a user would pay it on the first click.
//
// Brings the engine up ahead of that: creates a scratch database in a
// private temporary folder and drops it again. No database of the user's is
// touched. Loads the client if need be; whatever fails is left for the
// reset itself to meet and report, and the call never raises. On Windows,
// which has no embedded engine, it does nothing.
void WarmUpEmbeddedEngine() noexcept;
