#include "LinkBench.h"

#include "Contenders.h"
#include "GeneratorReset.h"
#include "LinkProxy.h"
#include "Measure.h"
#include "RoundTripSteps.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <numeric>
#include <vector>

namespace
{

constexpr std::array ContenderNames = {
    "ResetAllGenerators",
    "seven ResetGenerator calls (no idle attachment)",
    "the floor: one attachment, one transaction",
    "isql-fb running the same statements",
};
constexpr int FloorIndex = 2;

QString ServerName(int port, const QString &file)
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(file);
}

struct TDelayFigures {
    double RoundTripMs;
    std::vector<TRunFigures> Contenders;
    TStepCounts Steps;
};

TDelayFigures MeasureDelay(const TLinkSetup &setup, double roundTripMs)
{
    const TLinkProxy proxy(setup.ProxyScript, setup.ServerPort, roundTripMs, setup.ProxySeconds);
    const QString linked = ServerName(proxy.Port(), setup.DatabaseFile);
    // Rewinds and checks go straight to the server, past the proxy.
    const QString direct = ServerName(setup.ServerPort, setup.DatabaseFile);
    TGeneratorReset reset;
    TIsqlPeer isql(linked, setup.Rows);
    std::vector<TContender> contenders = {
        Timed([&] { reset.ResetAllGenerators(linked); }),
        Timed([&] {
            for (int index = 0; index < GeneratorTargetCount; ++index)
                reset.ResetGenerator(linked, index);
        }),
        Timed([&] { RunFloor(linked); }),
        Timed([&] { isql.Run(); }),
    };
    RewindGenerators(direct);
    Measure(
        contenders, setup.Runs, [&] { CheckAndRewind(direct, setup.Rows); },
        [&] { return proxy.RoundTrips(); });
    TDelayFigures figures{roundTripMs, {}, CountSteps(linked, proxy, setup.Rows)};
    CheckAndRewind(direct, setup.Rows);
    std::transform(contenders.begin(), contenders.end(), std::back_inserter(figures.Contenders),
                   [](const TContender &contender) { return contender.Figures; });
    return figures;
}

// One count when every run at every delay gave the same, else each delay's
// range.
QString RoundTripsText(const std::vector<TDelayFigures> &delays, int contender)
{
    QStringList texts;
    for (const TDelayFigures &delay : delays) {
        const auto [least, most] =
            std::minmax_element(delay.Contenders[contender].RoundTrips.begin(),
                                delay.Contenders[contender].RoundTrips.end());
        texts << (*least == *most ? QString::number(*least)
                                  : QStringLiteral("%1-%2").arg(*least).arg(*most));
    }
    texts.removeDuplicates();
    return texts.join(QStringLiteral(" / "));
}

QString StepText(const std::vector<TDelayFigures> &delays,
                 const std::function<qint64(const TStepCounts &)> &countOf)
{
    QStringList texts;
    for (const TDelayFigures &delay : delays)
        texts << QString::number(static_cast<double>(countOf(delay.Steps)) / GeneratorTargetCount,
                                 'g', 3);
    texts.removeDuplicates();
    return texts.join(QStringLiteral(" / "));
}

void PrintRunTable(const std::vector<TDelayFigures> &delays, int runs)
{
    std::printf("Full run over a private server on 127.0.0.1 through bench/link-proxy.py; "
                "medians of %d runs after one warm-up run. Round trips count the TCP "
                "handshake of each connection as one.\n\n| | round trips",
                runs);
    for (const TDelayFigures &delay : delays)
        std::printf(" | ms at %g ms round trip (x floor)", delay.RoundTripMs);
    const bool sloped = delays.size() > 1 && delays.back().RoundTripMs > delays.front().RoundTripMs;
    if (sloped)
        std::printf(" | ms per ms of round trip");
    std::printf(" |\n|---|---:");
    for (size_t column = 0; column < delays.size() + (sloped ? 1 : 0); ++column)
        std::printf("|---:");
    std::printf("|\n");
    for (int contender = 0; contender < static_cast<int>(ContenderNames.size()); ++contender) {
        std::printf("| %s | %s", ContenderNames[contender],
                    qPrintable(RoundTripsText(delays, contender)));
        for (const TDelayFigures &delay : delays) {
            const double ms = Median(delay.Contenders[contender].Milliseconds);
            std::printf(" | %.0f (%.2f)", ms,
                        ms / Median(delay.Contenders[FloorIndex].Milliseconds));
        }
        if (sloped) {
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
    for (int step = 0; step < StepCount; ++step)
        std::printf("| %s | %s |\n", StepName(static_cast<TStep>(step)),
                    qPrintable(StepText(
                        delays, [step](const TStepCounts &counts) { return counts.Steps[step]; })));
    std::printf("| sum of the steps | %s |\n",
                qPrintable(StepText(delays, [](const TStepCounts &counts) {
                    return std::accumulate(counts.Steps.begin(), counts.Steps.end(), qint64{0});
                })));
    std::printf("| the program's ResetGenerator, measured | %s |\n",
                qPrintable(StepText(
                    delays, [](const TStepCounts &counts) { return counts.ResetGenerator; })));
    std::printf("\nThe idle attachment a full run keeps (attach, dialect info, detach): %s "
                "round trips per run.\n",
                qPrintable(StepText(delays, [](const TStepCounts &counts) {
                    return counts.IdleAttachment * GeneratorTargetCount;
                })));
}

} // namespace

void RunLinkBench(const TLinkSetup &setup, const QList<double> &roundTripsMs)
{
    std::vector<TDelayFigures> delays;
    for (const double roundTripMs : roundTripsMs) {
        std::fprintf(stderr, "Measuring at %g ms round trip ...\n", roundTripMs);
        delays.push_back(MeasureDelay(setup, roundTripMs));
    }
    PrintRunTable(delays, setup.Runs);
    PrintStepTable(delays);
}
