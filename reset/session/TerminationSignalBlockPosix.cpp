/*
 * Blocks SIGINT, SIGTERM and SIGHUP in the calling thread's signal mask, which threads created
 * later inherit.
 */
#include "TerminationSignalBlock.h"

#include <pthread.h>

void BlockTerminationSignals()
{
    const sigset_t set = TerminationSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

sigset_t TerminationSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}
