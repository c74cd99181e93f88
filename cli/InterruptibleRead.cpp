#include "InterruptibleRead.h"

#include "TerminationSignals.h"

#include <QScopeGuard>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{

// Shared by the caller, the reading thread and the signal handler: the
// last one of them to let go of it frees it.
struct TReadState {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
    bool Interrupted = false;
    QStringList Result;
    std::exception_ptr Failure;
};

} // namespace

std::optional<QStringList> ReadUnlessInterrupted(const std::function<QStringList()> &read)
{
    const auto state = std::make_shared<TReadState>();
    // Set before the thread starts: a signal that came between the two would
    // end the program with no report at all.
    SetTerminationHandler([state] {
        const std::lock_guard lock(state->Lock);
        state->Interrupted = true;
        state->Changed.notify_one();
    });
    const auto clearHandler = qScopeGuard([] { SetTerminationHandler({}); });
    try {
        std::thread([state, read] {
            QStringList result;
            std::exception_ptr failure;
            try {
                result = read();
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard lock(state->Lock);
            state->Result = std::move(result);
            state->Failure = failure;
            state->Done = true;
            state->Changed.notify_one();
        }).detach();
    } catch (const std::system_error &) {
        // With no room for a thread, a signal ends the program at once, as it
        // does before the run has started.
        SetTerminationHandler({});
        return read();
    }
    std::unique_lock lock(state->Lock);
    state->Changed.wait(lock, [&state] { return state->Done || state->Interrupted; });
    if (state->Interrupted)
        return std::nullopt;
    if (state->Failure)
        std::rethrow_exception(state->Failure);
    return state->Result;
}
