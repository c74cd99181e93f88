#pragma once

#include <QtGlobal>

#include <functional>
#include <utility>
#include <vector>

// What the timed runs of one contender gave.
struct TRunFigures {
    std::vector<double> Milliseconds;
    std::vector<qint64> RoundTrips; // only when a round-trip counter is given
};

// One way of doing the work under measurement.
struct TContender {
    explicit TContender(std::function<double()> timedRun, bool writesGenerators = true)
        : TimedRun(std::move(timedRun)), WritesGenerators(writesGenerators)
    {
    }

    std::function<double()> TimedRun; // milliseconds
    // Every run that writes generators is checked to have set all seven.
    bool WritesGenerators;
    TRunFigures Figures;
};

double MillisecondsOf(const std::function<void()> &action);
// A contender whose every run is the whole of action.
TContender Timed(const std::function<void()> &action, bool writesGenerators = true);
double Median(std::vector<double> values);

// Times every contender once per run, in turn, so that drift of the machine
// falls on all of them alike; run 0 warms the caches and is not counted.
// checkAndRewind follows each run that writes generators. When roundTrips is
// given, each run also records how much its count grew.
void Measure(std::vector<TContender> &contenders, int runs,
             const std::function<void()> &checkAndRewind,
             const std::function<qint64()> &roundTrips = {});
