#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP, taken on the window's thread as an ordinary
// event. Once the embedded Firebird engine is loaded, its client installs
// handlers of its own for SIGINT and SIGTERM that shut the engine down and
// leave the program running, with every later attach failing with
// "connection shutdown". Blocked in every thread, the signals never reach
// those handlers: they wait for this object to read them.

// Blocks the three signals in the calling thread. Call it first in main(),
// before any other thread exists, so that every thread of the program, of
// Qt and of Firebird inherits the block.
void BlockTerminationSignals();

class TTerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Should the system refuse to hand the signals over, they are unblocked
    // in this thread again, and end the program at once as they did before.
    explicit TTerminationSignals(QObject *parent = nullptr);
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals &) = delete;
    TTerminationSignals &operator=(const TTerminationSignals &) = delete;

signals:
    // One of the signals arrived; a signal sent before this object existed
    // is reported too, as soon as the event loop runs.
    void Received(int signalNumber);

private:
    void Read();

    int SignalDescriptor = -1;
    QSocketNotifier *Notifier = nullptr;
};
