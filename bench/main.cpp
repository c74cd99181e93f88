// The reset's benchmarks:
//
//   setgenerator_bench embedded ROWS...      local files, the embedded engine
//   setgenerator_bench link ROUND_TRIP_MS... a server behind bench/link-proxy.py
//   setgenerator_bench database ROWS         builds a bench database, prints its path
//   setgenerator_bench key-read ROWS         a discovered link read from its generator up
//
// bench/run-bench.sh and bench/run-link-bench.sh run them.
#include "BenchDatabase.h"
#include "EmbeddedBench.h"
#include "Error.h"
#include "FirstRun.h"
#include "KeyReadBench.h"
#include "LinkBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace
{

// The options of every command. Cache, Runs and ProxySeconds have defaults, so their values are
// never empty. Rows, Proxy, ServerPort and Database have none and read as an empty string when not
// given.
struct TOptions {
    QCommandLineOption Cache{QStringLiteral("cache"),
                             QStringLiteral("Folder for the generated databases."),
                             QStringLiteral("dir"), QStringLiteral("/var/tmp/setgenerator-bench")};
    QCommandLineOption Runs{QStringLiteral("runs"), QStringLiteral("Timed runs per figure."),
                            QStringLiteral("count"), QStringLiteral("15")};
    QCommandLineOption Rows{QStringLiteral("rows"),
                            QStringLiteral("link, first-run: rows per table of the database."),
                            QStringLiteral("rows")};
    QCommandLineOption Proxy{QStringLiteral("proxy"),
                             QStringLiteral("link: the path of bench/link-proxy.py."),
                             QStringLiteral("script")};
    QCommandLineOption ServerPort{QStringLiteral("server-port"),
                                  QStringLiteral("link: the server's port on 127.0.0.1."),
                                  QStringLiteral("port")};
    QCommandLineOption Database{QStringLiteral("database"),
                                QStringLiteral("link: the database's path on the server."),
                                QStringLiteral("path")};
    QCommandLineOption ProxySeconds{QStringLiteral("proxy-seconds"),
                                    QStringLiteral("link: each proxy's own time limit."),
                                    QStringLiteral("seconds"), QStringLiteral("1800")};
};

// Parses each text in order. The first text that parse rejects throws, so no list comes back
// partly filled.
template <typename TNumber>
QList<TNumber> Numbers(const QStringList &texts,
                       const std::function<TNumber(const QString &)> &parse)
{
    QList<TNumber> numbers;
    for (const QString &text : texts)
        numbers << parse(text);
    return numbers;
}

// toInt fails on an empty string, a fraction or an int overflow. So an option left unset, read as
// "", throws here with an empty text after the colon.
int PositiveInteger(const QString &text)
{
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    if (!isNumber || value < 1)
        throw std::runtime_error("not a positive whole number: " + text.toStdString());
    return value;
}

// Zero is accepted, unlike PositiveInteger. Only a negative or non-numeric text throws.
double RoundTripMs(const QString &text)
{
    bool isNumber = false;
    const double value = text.toDouble(&isNumber);
    if (!isNumber || value < 0)
        throw std::runtime_error("not a round-trip time: " + text.toStdString());
    return value;
}

// Chooses the benchmark by the first positional argument and how many follow. A known command with
// the wrong count of arguments ends in the same error as an unknown one.
void Run(const QCommandLineParser &parser, const TOptions &options)
{
    QStringList arguments = parser.positionalArguments();
    // Never empty here: main shows the help and exits when there are no positional arguments.
    const QString command = arguments.takeFirst();
    // Parsed before the command is chosen, so a bad --runs fails every command, even database and
    // first-run, which do not use it.
    const int runs = PositiveInteger(parser.value(options.Runs));
    if (command == QLatin1String("embedded") && !arguments.isEmpty()) {
        RunEmbeddedBench(parser.value(options.Cache), Numbers<int>(arguments, PositiveInteger),
                         runs);
    } else if (command == QLatin1String("database") && arguments.size() == 1) {
        std::printf("%s\n", qPrintable(CachedBenchDatabase(parser.value(options.Cache),
                                                           PositiveInteger(arguments[0]))));
    } else if (command == QLatin1String("key-read") && arguments.size() == 1) {
        RunKeyReadBench(parser.value(options.Cache), PositiveInteger(arguments[0]), runs);
    } else if (command == QLatin1String("link") && !arguments.isEmpty()) {
        // ServerPort and Rows go through PositiveInteger, so leaving either unset throws. Proxy
        // and Database are passed through as given, empty if unset.
        const TLinkSetup setup{parser.value(options.Proxy),
                               PositiveInteger(parser.value(options.ServerPort)),
                               parser.value(options.Database),
                               PositiveInteger(parser.value(options.Rows)),
                               runs,
                               PositiveInteger(parser.value(options.ProxySeconds))};
        RunLinkBench(setup, Numbers<double>(arguments, RoundTripMs));
    } else if (command == QLatin1String("first-run") && arguments.size() == 2 &&
               IsFirstRunContender(arguments[0])) {
        // Rows is required here as for link. The contender name has already passed
        // IsFirstRunContender in the condition above.
        RunFirstRunChild(arguments[0], arguments[1], PositiveInteger(parser.value(options.Rows)));
    } else {
        throw std::runtime_error("unknown command or wrong arguments; see --help");
    }
}

} // namespace

// Errors raised while a command runs become a message on standard error and exit status 1. Usage
// errors come from QCommandLineParser or the help shown with status 2.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times ResetAllGenerators against one attachment and one transaction doing the same "
        "work, and against isql-fb: on local files (embedded), or over a server behind a "
        "proxy that adds a round-trip time (link)."));
    parser.addHelpOption();
    const TOptions options;
    parser.addOptions({options.Cache, options.Runs, options.Rows, options.Proxy, options.ServerPort,
                       options.Database, options.ProxySeconds});
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("embedded ROWS... | link ROUND_TRIP_MS... | "
                       "database ROWS | key-read ROWS | first-run reset|floor PATH"));
    // Handles --help and unknown options itself and exits the program on them.
    parser.process(application);
    // showHelp prints the help and exits with status 2, so Run can take the first argument
    // unchecked.
    if (parser.positionalArguments().isEmpty())
        parser.showHelp(2);

    try {
        Run(parser, options);
    } catch (const TError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
