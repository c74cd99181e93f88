#pragma once

#include "CommandLine.h"

// Runs the command on every database and writes the report; returns the
// program's exit status.
int RunCommand(const TCommandLine &commandLine);
