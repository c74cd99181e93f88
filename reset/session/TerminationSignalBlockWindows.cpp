/*
 * Does nothing, because Windows has no termination signals to block.
 */
#include "TerminationSignalBlock.h"

void BlockTerminationSignals() {}
