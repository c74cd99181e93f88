#include "CommandLine.h"
#include "CommandRun.h"
#include "Output.h"
#include "QtItalianTexts.h"
#include "TerminationSignals.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    BlockTerminationSignals();
    WatchTerminationSignals();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("setgenerator-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SETGEN_VERSION));
    InstallQtItalianTexts(application);

    const TParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
    if (!parsed.Run) {
        (parsed.ExitStatus == 0 ? WriteOut : WriteError)(parsed.Text);
        return parsed.ExitStatus;
    }
    return RunCommand(*parsed.Run);
}
