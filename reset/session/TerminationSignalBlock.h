#pragma once

#ifndef _WIN32
#include <csignal>
#endif

// Once loaded, the embedded Firebird engine installs handlers of its own for
// SIGINT and SIGTERM that shut the engine down under a running program and
// leave it running, with every later attach failing. So both programs block
// those signals, and SIGHUP, in every thread, and take them where the run can
// end in order instead.

// Call first in main(), before any other thread exists, so that every thread
// of the program, of Qt and of Firebird inherits the block. Windows has no
// signals to block: it asks a program to end through its console or its
// windows.
void BlockTerminationSignals();

#ifndef _WIN32
// SIGINT, SIGTERM and SIGHUP.
sigset_t TerminationSignalSet();
#endif
