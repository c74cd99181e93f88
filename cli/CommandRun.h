#pragma once

#include "CommandLine.h"

// Runs the command on every database and writes the report; returns the
// program's exit status, which also says whether the report arrived. Ends
// the program itself when an aborted database, or a read of the lists that
// a signal cut short, still holds a thread.
int RunCommand(const TCommandLine &commandLine);
