#pragma once

#include "TerminationSignalBlock.h"

#include <functional>

// The signals that BlockTerminationSignals() held back, taken on a thread of
// the program's own. On Windows, Ctrl-C and the closing of the console reach
// the program as SIGINT and SIGTERM would (TerminationSignalsWindows.cpp).

// Starts taking the signals. Until onSignal is set, a signal ends the program
// at once with 128 + its number, the status a shell gives a program that a
// signal ended. Where the system has no room for the thread that takes them,
// they keep their default action, which ends the program at once.
void WatchTerminationSignals();

// The first signal calls onSignal on the watching thread; the program then
// has a grace period to end by itself. At a second signal, or when the grace
// period runs out, it ends at once. Clear it with an empty function before
// what it refers to goes away.
void SetTerminationHandler(std::function<void()> onSignal);

// The signal that asked the program to end, or 0.
int TerminationSignal();
