#pragma once

#include "GeneratorReset.h"

#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class QThread;

// Runs resets on a thread of their own, one at a time, so that the window
// keeps repainting and can still be closed while a server takes its time.
// What a run raises is caught on that thread and handed back, with the end
// of the run, on the thread that owns this object.
class TBackgroundReset : public QObject
{
    Q_OBJECT

public:
    using TWork = std::function<void(TGeneratorReset &)>;
    // Called on the owner's thread; error is null when the run succeeded.
    using TFinished = std::function<void(std::exception_ptr error)>;

    // Loads the database client; raises a TError when it cannot.
    TBackgroundReset();
    // Aborts a run that is still going and waits for its thread.
    ~TBackgroundReset() override;
    TBackgroundReset(const TBackgroundReset &) = delete;
    TBackgroundReset &operator=(const TBackgroundReset &) = delete;

    // From the start of a run until its finished call is made.
    bool IsRunning() const { return Thread != nullptr; }
    // Brings the database engine up on a thread of its own, so that the
    // first run does not pay for it (see WarmUpEmbeddedEngine). A run may
    // start meanwhile; it then shares the engine's start with it.
    void Prepare();
    // Starts work unless a run is going already.
    void Start(TWork work, TFinished finished);
    // Ends the run that is going (see TGeneratorReset::Abort); its finished
    // call then reports "Reimpostazione interrotta", or that the outcome of a
    // generator the abort caught in its move is unknown. No later run
    // succeeds.
    void Abort() noexcept;
    // Waits up to timeout for the thread of an aborted run, and for the
    // preparation, to end. Returns false when one still runs: an attach that
    // waits for a server's first answer ends only at the connect timeout.
    bool WaitForThread(std::chrono::milliseconds timeout);

private:
    void ThreadFinished();

    TGeneratorReset Reset;
    std::unique_ptr<QThread> Thread;
    std::unique_ptr<QThread> Preparation;
    TFinished Finished;
    // Written by the run's thread, read once that thread has ended.
    std::exception_ptr Error;
};
