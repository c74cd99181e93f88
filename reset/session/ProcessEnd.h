#pragma once

// Ends the process at once with status, running nothing more: no static
// destructor, no thread left to finish, and on Windows no library's own end
// either (the database client's waits, as it unloads, for threads of its own
// that may never end, and Qt's frees what threads still use). Whatever must
// reach the user is written before.
[[noreturn]] void EndProcessNow(int status);

// Called once the program has said all it had to say: on Windows the process
// ends here, as EndProcessNow ends it, so that its status is the one the
// program chose and never what a thread or a library does as the process
// ends; elsewhere it returns status for main to return, and everything ends
// in order.
int EndOfProgram(int status);
