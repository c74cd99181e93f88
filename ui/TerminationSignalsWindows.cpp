#include "TerminationSignals.h"

// A program of the window subsystem has no console and takes no signals:
// Windows asks it to end through its windows (WM_CLOSE, and WM_ENDSESSION
// when the session ends), which Qt turns into the closing of each window,
// as the close box does. There is nothing to block and nothing to read.

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent) {}

TTerminationSignals::~TTerminationSignals() = default;

void TTerminationSignals::Read() {}
