#include "TerminationSignals.h"

#include "TerminationState.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <windows.h>

// Windows has no signals to block. Ctrl-C, Ctrl-Break and the closing of
// the console each arrive on a thread that the system starts for the
// console's control handler: Ctrl-C and Ctrl-Break stand for SIGINT, the
// closing of the console (and the end of the session) for SIGTERM. Once the
// handler of a closing returns, the system ends the process itself, so the
// handler waits out the grace period before it returns.

namespace
{

// As on Linux; the system waits 5 s for the handler of a closing console.
constexpr auto GracePeriod = std::chrono::seconds(3);

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const int signalNumber = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    int first = 0;
    if (!TerminationState().Received.compare_exchange_strong(first, signalNumber))
        EndAfterSignal(first);
    CallHandlerOrEnd(signalNumber);
    std::this_thread::sleep_for(GracePeriod);
    EndAfterSignal(signalNumber);
}

} // namespace

void WatchTerminationSignals()
{
    TerminationState();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}
