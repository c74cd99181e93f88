/*
 * Runs one reset at a time on its own QThread, and reports its end, with any caught exception,
 * through a queued call on the owner's thread. A second thread only warms up the engine.
 */
#include "BackgroundReset.h"

#include "EngineWarmUp.h"

#include <QDeadlineTimer>
#include <QThread>

#include <utility>

TBackgroundReset::TBackgroundReset() = default;

TBackgroundReset::~TBackgroundReset()
{
    if (Thread) {
        // Aborting first lets the run end instead of holding destruction until the reset
        // completes.
        Abort();
        Thread->wait();
    }
    if (Preparation)
        Preparation->wait();
}

void TBackgroundReset::Prepare()
{
    if (Preparation)
        return;
    Preparation.reset(QThread::create(WarmUpEmbeddedEngine));
    Preparation->start();
}

void TBackgroundReset::Start(TWork work, TFinished finished)
{
    if (Thread)
        return;
    Finished = std::move(finished);
    Thread.reset(QThread::create([this, work = std::move(work)] {
        // Only data crosses back to the owner's thread, never an exception.
        try {
            work(Reset);
        } catch (const std::exception &) {
            Error = std::current_exception();
        }
    }));
    connect(Thread.get(), &QThread::finished, this, &TBackgroundReset::ThreadFinished,
            Qt::QueuedConnection);
    Thread->start();
}

void TBackgroundReset::Abort() noexcept
{
    if (Thread)
        Reset.Abort();
}

bool TBackgroundReset::WaitForThread(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    // One deadline bounds both waits together, so the whole call lasts at most timeout.
    return (!Thread || Thread->wait(deadline)) && (!Preparation || Preparation->wait(deadline));
}

void TBackgroundReset::ThreadFinished()
{
    // finished is emitted just before the thread returns, so waiting makes the reset below safe.
    Thread->wait();
    Thread.reset();
    // Both members are cleared and Thread is reset before the call, so finished may start a new
    // run.
    const TFinished finished = std::exchange(Finished, nullptr);
    finished(std::exchange(Error, nullptr));
}
