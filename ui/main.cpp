#include "DialogRunner.h"
#include "ErrorDisplay.h"
#include "ProcessEnd.h"
#include "QtItalianTranslation.h"
#include "SetGenerator.h"
#include "StandardDescriptors.h"
#include "TerminationSignals.h"
#include "ToolkitStart.h"
#include "Utf8Locale.h"

#include <QApplication>
#include <QLocale>

#include <chrono>
#include <optional>

namespace
{

// How long the end of the program waits for a reset that closing the window
// aborted. An aborted reset ends within this; only an attach still waiting
// for a server's first answer does not, and the program must end anyway.
constexpr std::chrono::milliseconds AbortedRunWait(1000);

} // namespace

int main(int argc, char *argv[])
{
    OpenClosedStandardDescriptors();
    UseUtf8Locale();
    BlockTerminationSignals();
    const std::unique_ptr<QApplication> application = StartToolkit(argc, argv);
    // What Qt formats for the window, numbers among it, reads as its texts do.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    InstallQtItalianTranslation(*application);
    TModalDialogRunner dialogs;
    // A signal closes every window, boxes included, as the close box would.
    TTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TTerminationSignals::Received, application.get(),
                     &QApplication::closeAllWindows);

    std::optional<TForm1> Form1;
    try {
        Form1.emplace(dialogs);
    } catch (const std::exception &error) {
        ShowStartupFailure(dialogs, error);
        return 1;
    }
    Form1->show();
    const int status = QApplication::exec();
    // The system closes the connection of the attach that is still waiting,
    // and a server rolls back what it had open. Nothing else may run: the
    // database client is still in use on the reset's thread, or on the
    // thread that brings the engine up (it waits on other processes' locks).
    if (!Form1->WaitForAbortedRun(AbortedRunWait))
        EndProcessNow(status);
    return EndOfProgram(status);
}
