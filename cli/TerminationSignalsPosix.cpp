#include "TerminationSignals.h"

#include "TerminationSignalBlock.h"
#include "TerminationState.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace
{

// An aborted reset ends within 2 s; an attach that waits for a server's
// first answer ends only at the connect timeout, which is not worth waiting
// for once the user has asked the program to stop.
constexpr int GracePeriodSeconds = 3;

void Watch()
{
    const sigset_t set = TerminationSignalSet();
    int signalNumber = 0;
    if (sigwait(&set, &signalNumber) != 0)
        return;
    TerminationState().Received = signalNumber;
    CallHandlerOrEnd(signalNumber);
    // Only a second signal or the end of the grace period may cut the run
    // short: a wait that something else interrupts (LeakSanitizer stops every
    // thread at exit, so does a debugger) goes on for the time that is left.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(GracePeriodSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                            static_cast<long>(left.count() % 1000000000)};
        if (sigtimedwait(&set, nullptr, &wait) >= 0 || errno != EINTR)
            break;
    }
    EndAfterSignal(signalNumber);
}

} // namespace

void WatchTerminationSignals()
{
    TerminationState();
    try {
        // Left to run until the process ends: it waits in sigwait, which
        // nothing else can end.
        std::thread(Watch).detach();
    } catch (const std::system_error &) {
        // Better the signals' default action, which ends the program at
        // once, than signals that nothing takes.
        const sigset_t set = TerminationSignalSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}
