#include "CommandLine.h"
#include "CommandRun.h"
#include "Output.h"
#include "QtItalianTexts.h"
#include "StandardDescriptors.h"
#include "TerminationSignals.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    OpenClosedStandardDescriptors();
    BlockTerminationSignals();
    // A reader that goes away is a failure to write the report, said as
    // such, rather than a signal that ends the program in the middle of a
    // reset.
    std::signal(SIGPIPE, SIG_IGN);
    WatchTerminationSignals();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("setgenerator-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SETGEN_VERSION));
    InstallQtItalianTexts(application);

    const TParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
    if (!parsed.Run) {
        (parsed.ExitStatus == 0 ? WriteOut : WriteError)(parsed.Text);
        return StatusAfterClosingOutput(parsed.ExitStatus);
    }
    return RunCommand(*parsed.Run);
}
