#pragma once

#include <QString>

// The first full run after the program starts, which pays for loading the
// database client and, on a local file, the embedded engine: the "first
// click" of a user who has just opened the window.
struct TFirstRunFigures {
    double ClientLoad; // loading the client library and its master interface
    double FirstRun;   // the first full run, which brings the engine up
    double NextRun;    // the second full run in the same process
};

// The contenders a fresh process can run: "reset", ResetAllGenerators, or
// "floor", RunFloor.
bool IsFirstRunContender(const QString &contender);

// Runs in a process of its own: loads the client, times two full runs of
// contender on path, and prints "<load> <first> <next>" in milliseconds.
void RunFirstRunChild(const QString &contender, const QString &path, int rows);

// Starts this program once per sample as such a child; returns the medians.
TFirstRunFigures MeasureFirstRuns(const QString &contender, const QString &path, int rows,
                                  int samples);
