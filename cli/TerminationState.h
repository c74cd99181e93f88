#pragma once

#include <atomic>
#include <functional>
#include <mutex>

// What the watching of termination requests keeps, whichever way the system
// delivers them: Linux's signals or Windows' console events.
struct TTerminationState {
    std::mutex HandlerLock; // held while the handler runs, so that it is never cleared mid-call
    std::function<void()> Handler;
    std::atomic<int> Received = 0;
};

// Never destroyed: the thread that takes a request may still reach it while
// the program ends.
TTerminationState &TerminationState();

// Calls the handler set for the first signal, or, where none is set, ends
// the program at once.
void CallHandlerOrEnd(int signalNumber);

// Says that the run was interrupted and ends the program at once with
// 128 + signalNumber, the status a shell gives a program a signal ended.
[[noreturn]] void EndAfterSignal(int signalNumber);
