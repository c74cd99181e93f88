#pragma once

#include "TerminationSignalBlock.h"

#include <QObject>

class QSocketNotifier;

// The signals that BlockTerminationSignals() held back, taken on the
// window's thread as an ordinary event.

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
