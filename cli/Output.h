#pragma once

#include <QString>

// Write UTF-8 text at once, unbuffered by Qt, so that the report on standard
// output and the progress line on standard error interleave in order.
// Standard output keeps its first failure, and writes nothing after it: a
// report with a hole in it is no report.
void WriteOut(const QString &text);
void WriteError(const QString &text);

// Closes standard output. When what was written to it did not all arrive,
// says so on standard error and returns ExitOutput instead of a status that
// would promise a whole report; a run that a signal ended keeps its status.
// Nothing may write to standard output afterwards.
int StatusAfterClosingOutput(int status);
