#include "TerminationState.h"

#include "ProcessEnd.h"
#include "TerminationSignals.h"

#include <string_view>

#include <unistd.h>

TTerminationState &TerminationState()
{
    static auto *state = new TTerminationState;
    return *state;
}

[[noreturn]] void EndAfterSignal(int signalNumber)
{
    constexpr std::string_view message = "setgenerator-cli: interrotto\n";
    // Not through stdio: the main thread may hold standard error's lock, in a
    // write that a full pipe stops. Nothing more can be done if standard
    // error is gone.
    [[maybe_unused]] const auto written = write(STDERR_FILENO, message.data(), message.size());
    EndProcessNow(128 + signalNumber);
}

void CallHandlerOrEnd(int signalNumber)
{
    const std::lock_guard lock(TerminationState().HandlerLock);
    if (!TerminationState().Handler)
        EndAfterSignal(signalNumber);
    TerminationState().Handler();
}

void SetTerminationHandler(std::function<void()> onSignal)
{
    const std::lock_guard lock(TerminationState().HandlerLock);
    TerminationState().Handler = std::move(onSignal);
}

int TerminationSignal()
{
    return TerminationState().Received;
}
