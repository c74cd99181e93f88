#include "BenchConnection.h"
#include "BenchDatabase.h"
#include "Contenders.h"
#include "Error.h"
#include "GeneratorReset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace
{

struct TContender {
    std::function<double()> TimedRun; // milliseconds
    bool WritesGenerators;
    std::vector<double> Milliseconds;
};

double MillisecondsOf(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Every timed run must have done the whole job, or a fast but broken run
// would pass for a fast one. Leaves the generators behind the data again.
void CheckAndRewind(const QString &path, int rows)
{
    const auto found = RewindGenerators(path);
    const auto wrong =
        std::find_if(found.begin(), found.end(), [rows](qint64 value) { return value != rows; });
    if (wrong != found.end())
        throw std::runtime_error("a run left a generator at " + std::to_string(*wrong));
}

// Times every contender once per run, in turn, so that drift of the machine
// falls on all of them alike. Run 0 warms the file cache and is not counted.
void Measure(std::vector<TContender> &contenders, const QString &path, int rows, int runs)
{
    RewindGenerators(path);
    for (int run = 0; run <= runs; ++run)
        for (TContender &contender : contenders) {
            const double milliseconds = contender.TimedRun();
            if (contender.WritesGenerators)
                CheckAndRewind(path, rows);
            if (run > 0)
                contender.Milliseconds.push_back(milliseconds);
        }
}

struct TRowFigures {
    int Rows;
    double Reset, Floor, Isql, AttachAlone, AttachBeside;
};

TRowFigures BenchmarkRows(const QString &cacheDir, int rows, int runs)
{
    const QString path = CachedBenchDatabase(cacheDir, rows);
    TGeneratorReset reset;
    TFloorReset floor;
    TIsqlPeer isql(path, rows);
    std::vector<TContender> contenders = {
        {[&] { return MillisecondsOf([&] { reset.ResetAllGenerators(path); }); }, true, {}},
        {[&] { return MillisecondsOf([&] { floor.Run(path); }); }, true, {}},
        {[&] { return MillisecondsOf([&] { isql.Run(); }); }, true, {}},
        // The database is closed before this attach and after its detach.
        {[&] { return MillisecondsOf([&] { TBenchConnection alone(path); }); }, false, {}},
        // Another attachment keeps the database open meanwhile.
        {[&] {
             TBenchConnection idle(path);
             return MillisecondsOf([&] { TBenchConnection beside(path); });
         },
         false,
         {}},
    };
    Measure(contenders, path, rows, runs);
    return {rows,
            Median(contenders[0].Milliseconds),
            Median(contenders[1].Milliseconds),
            Median(contenders[2].Milliseconds),
            Median(contenders[3].Milliseconds),
            Median(contenders[4].Milliseconds)};
}

void PrintTables(const std::vector<TRowFigures> &figures, int runs)
{
    std::printf(
        "Medians of %d runs after one warm-up run; database files in the OS cache (warm).\n\n",
        runs);
    std::printf("| rows per table | ResetAllGenerators ms | floor ms | reset / floor "
                "| isql-fb ms | isql-fb / floor |\n|---:|---:|---:|---:|---:|---:|\n");
    for (const TRowFigures &row : figures)
        std::printf("| %d | %.1f | %.1f | %.2f | %.1f | %.2f |\n", row.Rows, row.Reset, row.Floor,
                    row.Reset / row.Floor, row.Isql, row.Isql / row.Floor);
    std::printf("\n| rows per table | attach + detach ms, database closed before "
                "| attach + detach ms, database held open by another attachment |\n"
                "|---:|---:|---:|\n");
    for (const TRowFigures &row : figures)
        std::printf("| %d | %.2f | %.2f |\n", row.Rows, row.AttachAlone, row.AttachBeside);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times ResetAllGenerators against one attachment and one transaction "
                       "doing the same work, and against isql-fb."));
    parser.addHelpOption();
    const QCommandLineOption cacheOption(
        QStringLiteral("cache"), QStringLiteral("Folder for the generated databases."),
        QStringLiteral("dir"), QStringLiteral("/var/tmp/setgenerator-bench"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Timed runs per figure."),
                                        QStringLiteral("count"), QStringLiteral("15"));
    parser.addOption(cacheOption);
    parser.addOption(runsOption);
    parser.addPositionalArgument(QStringLiteral("rows"), QStringLiteral("Rows per table."),
                                 QStringLiteral("rows..."));
    parser.process(application);
    const int runs = parser.value(runsOption).toInt();
    if (runs < 1 || parser.positionalArguments().isEmpty())
        parser.showHelp(2);

    try {
        const QStringList rowCounts = parser.positionalArguments();
        std::vector<TRowFigures> figures(rowCounts.size());
        std::transform(rowCounts.begin(), rowCounts.end(), figures.begin(),
                       [&](const QString &rows) {
                           return BenchmarkRows(parser.value(cacheOption), rows.toInt(), runs);
                       });
        PrintTables(figures, runs);
    } catch (const TError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
