#pragma once

// A program started with standard input, output or error closed hands the
// first file it opens that descriptor: the report, or a message, would then
// be written into that file, which may be a database's lock file. So the
// closed ones are opened on the null device, and the program remembers which.

// Must come first in main(), before anything opens a file.
void OpenClosedStandardDescriptors();

bool StandardInputWasClosed();
bool StandardOutputWasClosed();

// Points an open descriptor at the null device for writing, so that its
// number stays taken and no file opened later gets it.
void PointAtNullDevice(int descriptor);
