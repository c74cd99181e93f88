/*
 * Timing helpers: wall time of one action, the median of a sample, and Measure's loop of runs + 1
 * rounds that times the contenders in turn and throws away round 0.
 */
#include "Measure.h"

#include <QElapsedTimer>

#include <algorithm>

double MillisecondsOf(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    // Nanoseconds to milliseconds: 2500000 ns gives 2.5.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

TContender Timed(const std::function<void()> &action, bool writesGenerators)
{
    return TContender([action] { return MillisecondsOf(action); }, writesGenerators);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An odd size takes the middle value; {1, 2, 3, 4} gives (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Measure(std::vector<TContender> &contenders, int runs,
             const std::function<void()> &checkAndRewind, const std::function<qint64()> &roundTrips)
{
    for (int run = 0; run <= runs; ++run)
        for (TContender &contender : contenders) {
            // The two readings bracket only the timed run, so the rewind's own traffic is never
            // counted.
            const qint64 countBefore = roundTrips ? roundTrips() : 0;
            const double milliseconds = contender.TimedRun();
            const qint64 count = roundTrips ? roundTrips() - countBefore : 0;
            if (contender.WritesGenerators)
                checkAndRewind();
            if (run == 0)
                continue;
            contender.Figures.Milliseconds.push_back(milliseconds);
            if (roundTrips)
                contender.Figures.RoundTrips.push_back(count);
        }
}
