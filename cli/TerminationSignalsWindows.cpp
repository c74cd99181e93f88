#include "TerminationSignals.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include <io.h>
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

struct TWatchState {
    std::mutex HandlerLock; // held while the handler runs, so that it is never cleared mid-call
    std::function<void()> Handler;
    std::atomic<int> Received = 0;
};

// Never destroyed: a handler thread may still reach it while the program
// ends.
TWatchState &State()
{
    static auto *state = new TWatchState;
    return *state;
}

[[noreturn]] void EndNow(int signalNumber)
{
    constexpr std::string_view message = "setgenerator-cli: interrotto\n";
    // Nothing more can be done if standard error is gone.
    [[maybe_unused]] const int written =
        _write(2, message.data(), static_cast<unsigned>(message.size()));
    std::_Exit(128 + signalNumber);
}

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const int signalNumber = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    int first = 0;
    if (!State().Received.compare_exchange_strong(first, signalNumber))
        EndNow(first);
    {
        const std::lock_guard lock(State().HandlerLock);
        if (!State().Handler)
            EndNow(signalNumber);
        State().Handler();
    }
    std::this_thread::sleep_for(GracePeriod);
    EndNow(signalNumber);
}

} // namespace

void BlockTerminationSignals() {}

void WatchTerminationSignals()
{
    State();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void SetTerminationHandler(std::function<void()> onSignal)
{
    const std::lock_guard lock(State().HandlerLock);
    State().Handler = std::move(onSignal);
}

int TerminationSignal()
{
    return State().Received;
}
