#include "TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace
{

// An aborted reset ends within 2 s; an attach that waits for a server's
// first answer ends only at the connect timeout, which is not worth waiting
// for once the user has asked the program to stop.
constexpr int GracePeriodSeconds = 3;

struct TWatchState {
    std::mutex HandlerLock; // held while the handler runs, so that it is never cleared mid-call
    std::function<void()> Handler;
    std::atomic<int> Received = 0;
};

// Never destroyed: the watching thread may still reach it while the program
// ends.
TWatchState &State()
{
    static auto *state = new TWatchState;
    return *state;
}

sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

[[noreturn]] void EndNow(int signalNumber)
{
    constexpr std::string_view message = "setgenerator-cli: interrotto\n";
    // Nothing more can be done if standard error is gone.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message.data(), message.size());
    _exit(128 + signalNumber);
}

void Watch()
{
    const sigset_t set = TerminationSet();
    int signalNumber = 0;
    if (sigwait(&set, &signalNumber) != 0)
        return;
    State().Received = signalNumber;
    {
        const std::lock_guard lock(State().HandlerLock);
        if (!State().Handler)
            EndNow(signalNumber);
        State().Handler();
    }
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
    EndNow(signalNumber);
}

} // namespace

void BlockTerminationSignals()
{
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchTerminationSignals()
{
    State();
    try {
        // Left to run until the process ends: it waits in sigwait, which
        // nothing else can end.
        std::thread(Watch).detach();
    } catch (const std::system_error &) {
        // Better the signals' default action, which ends the program at
        // once, than signals that nothing takes.
        const sigset_t set = TerminationSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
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
