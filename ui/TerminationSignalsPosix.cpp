/*
 * Reads the blocked termination signals through a signalfd descriptor. A QSocketNotifier watches
 * it on the object's thread and calls Read, which emits Received once for each signal. The
 * destructor removes the notifier before closing the descriptor.
 */
#include "TerminationSignals.h"

#include "TerminationSignalBlock.h"

#include <QSocketNotifier>

#include <csignal>

#include <sys/signalfd.h>
#include <unistd.h>

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent)
{
    const sigset_t set = TerminationSignalSet();
    // Non-blocking, so Read's loop stops once no signal is left instead of waiting.
    SignalDescriptor = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (SignalDescriptor < 0) {
        // Better the signals' default action, which ends the program at
        // once, than signals that nothing reads.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    Notifier = new QSocketNotifier(SignalDescriptor, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &TTerminationSignals::Read);
}

TTerminationSignals::~TTerminationSignals()
{
    delete Notifier;
    if (SignalDescriptor >= 0)
        close(SignalDescriptor);
}

void TTerminationSignals::Read()
{
    signalfd_siginfo info{};
    // Drains every pending signal in one activation.
    while (read(SignalDescriptor, &info, sizeof info) == sizeof info)
        emit Received(static_cast<int>(info.ssi_signo));
}
