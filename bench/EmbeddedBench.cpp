#include "EmbeddedBench.h"

#include "Attachment.h"
#include "BenchDatabase.h"
#include "Contenders.h"
#include "FirstRun.h"
#include "GeneratorReset.h"
#include "Measure.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

struct TRowFigures {
    int Rows;
    double Reset, Singles, Floor, Isql, AttachAlone, AttachBeside;
    TFirstRunFigures FreshReset, FreshFloor;
};

TRowFigures BenchmarkRows(const QString &cacheDir, int rows, int runs)
{
    const QString path = CachedBenchDatabase(cacheDir, rows);
    TGeneratorReset reset;
    TIsqlPeer isql(path, rows);
    std::vector<TContender> contenders = {
        Timed([&] { reset.ResetAllGenerators(path); }),
        // The same work without the idle attachment that a full run keeps.
        Timed([&] {
            for (int index = 0; index < GeneratorTargetCount; ++index)
                reset.ResetGenerator(path, index);
        }),
        Timed([&] { RunFloor(path); }),
        Timed([&] { isql.Run(); }),
        // The database is closed before this attach and after its detach.
        Timed([&] { const TAttachment alone(path); }, false),
        // Another attachment keeps the database open meanwhile.
        TContender(
            [&] {
                const TAttachment idle(path);
                return MillisecondsOf([&] { const TAttachment beside(path); });
            },
            false),
    };
    RewindGenerators(path);
    Measure(contenders, runs, [&] { CheckAndRewind(path, rows); });
    return {rows,
            Median(contenders[0].Figures.Milliseconds),
            Median(contenders[1].Figures.Milliseconds),
            Median(contenders[2].Figures.Milliseconds),
            Median(contenders[3].Figures.Milliseconds),
            Median(contenders[4].Figures.Milliseconds),
            Median(contenders[5].Figures.Milliseconds),
            MeasureFirstRuns(QStringLiteral("reset"), path, rows, runs),
            MeasureFirstRuns(QStringLiteral("floor"), path, rows, runs)};
}

void PrintFirstRun(int rows, const char *contender, const TFirstRunFigures &figures)
{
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
    std::vector<TRowFigures> figures(rowCounts.size());
    std::transform(rowCounts.begin(), rowCounts.end(), figures.begin(),
                   [&](int rows) { return BenchmarkRows(cacheDir, rows, runs); });
    PrintTables(figures, runs);
}
