#pragma once

// The program's exit statuses, which scripts test.
constexpr int ExitSuccess = 0;  // nothing wrong found, or everything reset
constexpr int ExitFindings = 1; // check: a generator behind its table, or an increment of 0
constexpr int ExitFailure = 2;  // a database could not be checked or reset
constexpr int ExitUnknown = 3;  // reset: no database failed, but a target's outcome is unknown
constexpr int ExitUsage = 64;   // the command line is wrong
constexpr int ExitOutput = 74;  // the report could not be written in full (sysexits' EX_IOERR)
