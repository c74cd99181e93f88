/*
 * Benchmarks, for each row count, the program's reset on a cached database against the floor,
 * isql-fb and bare attaches. It then times each step of the reset and the first runs in fresh
 * processes, and prints the medians as Markdown tables. BenchmarkRows yields one TRowFigures per
 * row count, in the order given, and PrintTables writes one line or one column for each. The
 * generators are set back to 0 before each group of measurements, so every group starts from the
 * same state.
 */
#include "EmbeddedBench.h"

#include "Attachment.h"
#include "BenchDatabase.h"
#include "Contenders.h"
#include "FirstRun.h"
#include "GeneratorReset.h"
#include "GeneratorTargets.h"
#include "Measure.h"
#include "ResetSteps.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

struct TRowFigures {
    int Rows;
    // Medians in milliseconds, in the order of BenchmarkRows' contender list: Reset is entry 0,
    // Singles 1, Floor 2, Isql 3, AttachAlone 4 and AttachBeside 5.
    double Reset, Singles, Floor, Isql, AttachAlone, AttachBeside;
    TStepFigures Steps;
    TFirstRunFigures FreshReset, FreshFloor;
};

// The medians of what each step of a table's reset takes, over all seven
// tables, with an idle attachment beside them as a full run keeps one.
TStepFigures TimeSteps(const QString &path, int rows, int runs)
{
    std::array<std::vector<double>, StepCount> samples;
    // Run 0 is a warm-up and is not sampled, so each step gets runs samples from runs + 1 replays.
    for (int run = 0; run <= runs; ++run) {
        const TAttachment idle(path, ClinicLogin());
        QElapsedTimer timer;
        timer.start();
        // The callback is a lap timer: each call returns the milliseconds since the previous call,
        // or since the start for the first call, and then restarts the timer.
        const TStepFigures figures = ReplaySteps(path, rows, [&timer] {
            const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            timer.restart();
            return milliseconds;
        });
        for (int step = 0; run > 0 && step < StepCount; ++step)
            samples[step].push_back(figures[step]);
    }
    TStepFigures medians{};
    std::transform(samples.begin(), samples.end(), medians.begin(), Median);
    return medians;
}

TRowFigures BenchmarkRows(const QString &cacheDir, int rows, int runs)
{
    const QString path = CachedBenchDatabase(cacheDir, rows);
    TGeneratorReset reset;
    TIsqlPeer isql(path, rows);
    // The order of this list fixes which medians the return statement below reads; reordering it
    // means changing those indexes too.
    std::vector<TContender> contenders = {
        Timed([&] { reset.ResetAllGenerators(path, ClinicLinks()); }),
        // The same work without the idle attachment that a full run keeps.
        Timed([&] {
            for (const TGeneratorLink &link : ClinicLinks())
                reset.ResetGenerator(path, link);
        }),
        Timed([&] { RunFloor(path); }),
        Timed([&] { isql.Run(); }),
        // The database is closed before this attach and after its detach.
        Timed([&] { const TAttachment alone(path, ClinicLogin()); }, false),
        // Another attachment keeps the database open meanwhile.
        TContender(
            [&] {
                const TAttachment idle(path, ClinicLogin());
                return MillisecondsOf([&] { const TAttachment beside(path, ClinicLogin()); });
            },
            false),
    };
    // The contenders start from generators at 0; the callback given to Measure checks that every
    // generator reached rows and rewinds them.
    RewindGenerators(path);
    Measure(contenders, runs, [&] { CheckAndRewind(path, rows); });
    const TStepFigures steps = TimeSteps(path, rows, runs);
    // Rewound again so that the first-run children, which check and rewind after each of their
    // runs, start from 0.
    RewindGenerators(path);
    return {rows,
            Median(contenders[0].Figures.Milliseconds),
            Median(contenders[1].Figures.Milliseconds),
            Median(contenders[2].Figures.Milliseconds),
            Median(contenders[3].Figures.Milliseconds),
            Median(contenders[4].Figures.Milliseconds),
            Median(contenders[5].Figures.Milliseconds),
            steps,
            MeasureFirstRuns(QStringLiteral("reset"), path, rows, runs),
            MeasureFirstRuns(QStringLiteral("floor"), path, rows, runs)};
}

void PrintFirstRun(int rows, const char *contender, const TFirstRunFigures &figures)
{
    // A first click costs loading the client plus the first run. With a load of 40 ms, a first run
    // of 60 ms and a next run of 5 ms, the click is 100 ms and the last column reads 20.00.
    const double click = figures.ClientLoad + figures.FirstRun;
    std::printf("| %d | %s | %.1f | %.1f | %.1f | %.1f | %.2f |\n", rows, contender,
                figures.ClientLoad, figures.FirstRun, click, figures.NextRun,
                click / figures.NextRun);
}

void PrintTables(const std::vector<TRowFigures> &figures, int runs)
{
    std::printf("Medians of %d runs after one warm-up run; database files in the OS cache.\n\n",
                runs);
    std::printf("| rows per table | ResetAllGenerators ms | seven ResetGenerator ms | floor ms "
                "| reset / floor | isql-fb ms | isql-fb / floor |\n"
                "|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const TRowFigures &row : figures)
        std::printf("| %d | %.1f | %.1f | %.1f | %.2f | %.1f | %.2f |\n", row.Rows, row.Reset,
                    row.Singles, row.Floor, row.Reset / row.Floor, row.Isql, row.Isql / row.Floor);
    std::printf("\n| rows per table | attach + dialect info + detach ms, database closed before "
                "| the same, database held open by another attachment |\n|---:|---:|---:|\n");
    for (const TRowFigures &row : figures)
        std::printf("| %d | %.2f | %.2f |\n", row.Rows, row.AttachAlone, row.AttachBeside);
    std::printf("\nWhat each step of a table's reset takes over all seven tables, ms: the "
                "program's calls replayed one by one, an idle attachment beside them.\n\n"
                "| step");
    for (const TRowFigures &row : figures)
        std::printf(" | %d rows per table", row.Rows);
    std::printf(" |\n|---");
    // Prints one alignment cell per row count, matching the columns of the header line above.
    for (size_t column = 0; column < figures.size(); ++column)
        std::printf("|---:");
    std::printf("|\n");
    for (int step = 0; step < StepCount; ++step) {
        std::printf("| %s", StepName(static_cast<TStep>(step)));
        for (const TRowFigures &row : figures)
            std::printf(" | %.2f", row.Steps[step]);
        std::printf(" |\n");
    }
    std::printf("\nThe first full run in a fresh process (medians of %d processes): loading "
                "the client, then the first run, which brings up the embedded engine.\n\n",
                runs);
    std::printf("| rows per table | contender | client load ms | first run ms "
                "| first click ms (load + first run) | next run ms | first click / next run |\n"
                "|---:|---|---:|---:|---:|---:|---:|\n");
    for (const TRowFigures &row : figures) {
        PrintFirstRun(row.Rows, "ResetAllGenerators", row.FreshReset);
        PrintFirstRun(row.Rows, "floor", row.FreshFloor);
    }
}

} // namespace

void RunEmbeddedBench(const QString &cacheDir, const QList<int> &rowCounts, int runs)
{
    // Sized first so that std::transform can write into it; the figures keep the order of
    // rowCounts.
    std::vector<TRowFigures> figures(rowCounts.size());
    std::transform(rowCounts.begin(), rowCounts.end(), figures.begin(),
                   [&](int rows) { return BenchmarkRows(cacheDir, rows, runs); });
    PrintTables(figures, runs);
}
