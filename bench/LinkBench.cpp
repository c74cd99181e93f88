/*
 * Times a full reset run, seven single resets, the floor and isql-fb against a private server,
 * first straight to its port and then through one TLinkProxy per round-trip delay. For each delay,
 * MeasureContenders records times and the proxy's round-trip growth per run, and CountSteps meters
 * the same proxy to split a reset into its calls. Rewinds and checks always go straight to the
 * server, so they add nothing to the proxy's count. The collected figures end in two printed
 * tables: times and round trips per contender, and round trips per step per table.
 */
#include "LinkBench.h"

#include "Attachment.h"
#include "Contenders.h"
#include "GeneratorReset.h"
#include "GeneratorTargets.h"
#include "LinkProxy.h"
#include "Measure.h"
#include "ResetSteps.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <numeric>
#include <vector>

namespace
{

// The order must match the contenders vector built in MeasureContenders, since rows are printed by
// index.
constexpr std::array ContenderNames = {
    "ResetAllGenerators",
    "seven ResetGenerator calls (no idle attachment)",
    "the floor: one attachment, one transaction",
    "isql-fb running the same statements",
};
// The floor's index; TimeText shows every time as a multiple of this contender's median.
constexpr int FloorIndex = 2;

QString ServerName(int port, const QString &file)
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(file);
}

// Round trips of each step of a table's reset, over all seven tables; of the
// program's own seven single resets; and of one idle attachment such as a
// full run keeps beside a local file.
struct TStepCounts {
    // Summed over all tables; PerTable divides at print time.
    TStepFigures Steps{};
    double ResetGenerator = 0;
    double IdleAttachment = 0;
};

struct TDelayFigures {
    double RoundTripMs;
    std::vector<TRunFigures> Contenders;
    TStepCounts Steps;
};

// Times every contender over databaseName; straight to the server when no
// round-trip counter is given.
std::vector<TRunFigures> MeasureContenders(const TLinkSetup &setup, const QString &databaseName,
                                           const std::function<qint64()> &roundTrips)
{
    // Rewinds and checks go straight to the server, past any proxy.
    const QString direct = ServerName(setup.ServerPort, setup.DatabaseFile);
    // One reset object serves every run of the first two contenders.
    TGeneratorReset reset;
    TIsqlPeer isql(databaseName, setup.Rows);
    std::vector<TContender> contenders = {
        Timed([&] { reset.ResetAllGenerators(databaseName, ClinicLinks()); }),
        Timed([&] {
            for (const TGeneratorLink &link : ClinicLinks())
                reset.ResetGenerator(databaseName, link);
        }),
        Timed([&] { RunFloor(databaseName); }),
        Timed([&] { isql.Run(); }),
    };
    // Rewinding first makes the warm-up run start from the same generators as the counted runs.
    RewindGenerators(direct);
    Measure(
        contenders, setup.Runs, [&] { CheckAndRewind(direct, setup.Rows); }, roundTrips);
    std::vector<TRunFigures> figures;
    std::transform(contenders.begin(), contenders.end(), std::back_inserter(figures),
                   [](const TContender &contender) { return contender.Figures; });
    return figures;
}

// databaseName reaches the server through proxy.
TStepCounts CountSteps(const QString &databaseName, const TLinkProxy &proxy, int rows)
{
    // Each call of grown returns the growth since the previous call, starting from the count as it
    // stands now, so earlier traffic is excluded.
    qint64 last = proxy.RoundTrips();
    const TStepMeter grown = [&] {
        const qint64 now = proxy.RoundTrips();
        const qint64 growth = now - last;
        last = now;
        return static_cast<double>(growth);
    };
    TStepCounts counts;
    TGeneratorReset reset;
    // All single resets together are metered by one call, then the replay meters its own steps,
    // then the idle attachment is metered alone.
    for (const TGeneratorLink &link : ClinicLinks())
        reset.ResetGenerator(databaseName, link);
    counts.ResetGenerator = grown();
    counts.Steps = ReplaySteps(databaseName, rows, grown);
    // A temporary attachment detached at once costs attach, dialect info and detach.
    TAttachment(databaseName, ClinicLogin()).Detach();
    counts.IdleAttachment = grown();
    return counts;
}

TDelayFigures MeasureDelay(const TLinkSetup &setup, double roundTripMs)
{
    // The proxy lives only through this call; its destructor stops the script once the counts are
    // in.
    const TLinkProxy proxy(setup.ProxyScript, setup.ServerPort, roundTripMs, setup.ProxySeconds);
    const QString linked = ServerName(proxy.Port(), setup.DatabaseFile);
    TDelayFigures figures{
        roundTripMs,
        MeasureContenders(setup, linked, [&] { return proxy.RoundTrips(); }),
        CountSteps(linked, proxy, setup.Rows),
    };
    // The replay moves generators up to rows, so the database is checked and rewound for the next
    // delay.
    CheckAndRewind(ServerName(setup.ServerPort, setup.DatabaseFile), setup.Rows);
    return figures;
}

// One count when every run at every delay gave the same, else each delay's
// range.
QString RoundTripsText(const std::vector<TDelayFigures> &delays, int contender)
{
    QStringList texts;
    for (const TDelayFigures &delay : delays) {
        // The least and most count over the runs of one delay.
        const auto [least, most] =
            std::minmax_element(delay.Contenders[contender].RoundTrips.begin(),
                                delay.Contenders[contender].RoundTrips.end());
        // Runs that all gave 28 print "28", runs from 28 to 30 print "28-30"; removeDuplicates
        // then folds delays alike, so "28 / 28" becomes "28".
        texts << (*least == *most ? QString::number(*least)
                                  : QStringLiteral("%1-%2").arg(*least).arg(*most));
    }
    texts.removeDuplicates();
    return texts.join(QStringLiteral(" / "));
}

// One figure when every delay gave the same, else each delay's.
QString StepText(const std::vector<TDelayFigures> &delays,
                 const std::function<double(const TStepCounts &)> &countOf)
{
    QStringList texts;
    for (const TDelayFigures &delay : delays)
        texts << QString::number(countOf(delay.Steps), 'g', 3);
    texts.removeDuplicates();
    return texts.join(QStringLiteral(" / "));
}

double PerTable(double count)
{
    // With a count of 7, 91 round trips give 13 per table.
    return count / GeneratorTargetCount;
}

QString TimeText(const std::vector<TRunFigures> &contenders, int contender)
{
    const double ms = Median(contenders[contender].Milliseconds);
    // A 120 ms median against a 40 ms floor prints "120 (3.00)".
    return QStringLiteral("%1 (%2)")
        .arg(ms, 0, 'f', 0)
        .arg(ms / Median(contenders[FloorIndex].Milliseconds), 0, 'f', 2);
}

void PrintRunTable(const std::vector<TRunFigures> &direct, const std::vector<TDelayFigures> &delays,
                   int runs)
{
    std::printf("A full run over a private server on 127.0.0.1, straight and through "
                "bench/link-proxy.py; medians of %d runs after one warm-up run, ms (x floor). "
                "Round trips count the TCP handshake of each connection as one.\n\n"
                "| | round trips | ms, no proxy",
                runs);
    for (const TDelayFigures &delay : delays)
        std::printf(" | ms at %g ms round trip", delay.RoundTripMs);
    // The slope column appears only with at least two delays whose last is larger than the first.
    const bool sloped = delays.size() > 1 && delays.back().RoundTripMs > delays.front().RoundTripMs;
    if (sloped)
        std::printf(" | ms per ms of round trip");
    std::printf(" |\n|---|---:|---:");
    // One alignment cell per delay column, plus one for the slope.
    for (size_t column = 0; column < delays.size() + (sloped ? 1 : 0); ++column)
        std::printf("|---:");
    std::printf("|\n");
    for (int contender = 0; contender < static_cast<int>(ContenderNames.size()); ++contender) {
        std::printf("| %s | %s | %s", ContenderNames[contender],
                    qPrintable(RoundTripsText(delays, contender)),
                    qPrintable(TimeText(direct, contender)));
        for (const TDelayFigures &delay : delays)
            std::printf(" | %s", qPrintable(TimeText(delay.Contenders, contender)));
        if (sloped) {
            // Median at 0 ms of 10 ms and at 20 ms of 210 ms give (210 - 10) / 20 = 10.0 ms per ms
            // of delay.
            const double rise = Median(delays.back().Contenders[contender].Milliseconds) -
                                Median(delays.front().Contenders[contender].Milliseconds);
            std::printf(" | %.1f", rise / (delays.back().RoundTripMs - delays.front().RoundTripMs));
        }
        std::printf(" |\n");
    }
}

void PrintStepTable(const std::vector<TDelayFigures> &delays)
{
    std::printf("\nRound trips per table, the program's calls replayed one by one "
                "(one figure when every delay gave the same):\n\n"
                "| step | round trips per table |\n|---|---:|\n");
    // One row per TStep in enum order; the reservation row stays 0 when the replay never reserved
    // a table.
    for (int step = 0; step < StepCount; ++step)
        std::printf("| %s | %s |\n", StepName(static_cast<TStep>(step)),
                    qPrintable(StepText(delays, [step](const TStepCounts &counts) {
                        return PerTable(counts.Steps[step]);
                    })));
    std::printf("| sum of the steps | %s |\n",
                qPrintable(StepText(delays, [](const TStepCounts &counts) {
                    return PerTable(std::accumulate(counts.Steps.begin(), counts.Steps.end(), 0.0));
                })));
    std::printf("| the program's ResetGenerator, measured | %s |\n",
                qPrintable(StepText(delays, [](const TStepCounts &counts) {
                    return PerTable(counts.ResetGenerator);
                })));
    std::printf("\nAn idle attachment such as a full run keeps beside a local file (attach, "
                "dialect info, detach): %s round trips.\n",
                qPrintable(StepText(
                    delays, [](const TStepCounts &counts) { return counts.IdleAttachment; })));
}

} // namespace

void RunLinkBench(const TLinkSetup &setup, const QList<double> &roundTripsMs)
{
    // Progress goes to stderr, keeping stdout for the tables alone.
    std::fprintf(stderr, "Measuring without a proxy ...\n");
    const std::vector<TRunFigures> direct =
        MeasureContenders(setup, ServerName(setup.ServerPort, setup.DatabaseFile), {});
    std::vector<TDelayFigures> delays;
    for (const double roundTripMs : roundTripsMs) {
        std::fprintf(stderr, "Measuring at %g ms round trip ...\n", roundTripMs);
        delays.push_back(MeasureDelay(setup, roundTripMs));
    }
    PrintRunTable(direct, delays, setup.Runs);
    PrintStepTable(delays);
}
