#include "ArgumentsAsGiven.h"
#include "CommandLine.h"
#include "CommandRun.h"
#include "Output.h"
#include "QtItalianTranslation.h"
#include "StandardDescriptors.h"
#include "TerminationSignals.h"
#include "Utf8Locale.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    OpenClosedStandardDescriptors();
    UseUtf8Locale();
    BlockTerminationSignals();
    // A reader that goes away is a failure to write the report, said as
    // such, rather than a signal that ends the program in the middle of a
    // reset.
#ifdef SIGPIPE // Windows has none: a write to a closed pipe fails
    std::signal(SIGPIPE, SIG_IGN);
#endif
    WatchTerminationSignals();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("setgenerator-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SETGEN_VERSION));
    InstallQtItalianTranslation(application);

    const TParsedCommandLine parsed = ParseCommandLine(ArgumentsAsGiven(argc, argv));
    if (!parsed.Run) {
        (parsed.ExitStatus == 0 ? WriteOut : WriteError)(parsed.Text);
        return StatusAfterClosingOutput(parsed.ExitStatus);
    }
    return RunCommand(*parsed.Run);
}
