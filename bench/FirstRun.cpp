/*
 * Measures a contender's first full run in a process that has not yet loaded the client.
 * MeasureFirstRuns starts this same executable once per sample with the first-run arguments. In
 * that child, RunFirstRunChild times the load, the first run and a second run, then prints the
 * three figures on one line for the parent to parse.
 */
#include "FirstRun.h"

#include "Contenders.h"
#include "FirebirdClient.h"
#include "GeneratorReset.h"
#include "GeneratorTargets.h"
#include "Measure.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <stdexcept>

bool IsFirstRunContender(const QString &contender)
{
    return contender == QLatin1String("reset") || contender == QLatin1String("floor");
}

void RunFirstRunChild(const QString &contender, const QString &path, int rows)
{
    std::unique_ptr<TGeneratorReset> reset;
    // For reset, the load is constructing TGeneratorReset; for floor, it is the call to
    // FirebirdClient::Master().
    const double load = MillisecondsOf([&] {
        if (contender == QLatin1String("reset"))
            reset = std::make_unique<TGeneratorReset>();
        else
            FirebirdClient::Master();
    });
    const auto run = [&] {
        if (reset)
            reset->ResetAllGenerators(path, ClinicLinks());
        else
            RunFloor(path);
    };
    const double first = MillisecondsOf(run);
    // Each run is checked and rewound, so the second run starts from generators at 0, just as the
    // first did.
    CheckAndRewind(path, rows);
    const double next = MillisecondsOf(run);
    CheckAndRewind(path, rows);
    std::printf("%.3f %.3f %.3f\n", load, first, next);
}

TFirstRunFigures MeasureFirstRuns(const QString &contender, const QString &path, int rows,
                                  int samples)
{
    std::vector<double> loads;
    std::vector<double> firsts;
    std::vector<double> nexts;
    for (int sample = 0; sample < samples; ++sample) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("first-run"), QStringLiteral("--rows"), QString::number(rows),
                     contender, path});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0)
            throw std::runtime_error("a first-run child failed");
        // The child's line holds load, first and next separated by single spaces; any count of
        // fields other than three is an error.
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3)
            throw std::runtime_error("a first-run child printed no figures");
        loads.push_back(figures[0].toDouble());
        firsts.push_back(figures[1].toDouble());
        nexts.push_back(figures[2].toDouble());
    }
    return {Median(loads), Median(firsts), Median(nexts)};
}
