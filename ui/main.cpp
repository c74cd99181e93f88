#include "DialogRunner.h"
#include "ErrorDisplay.h"
#include "ItalianTranslation.h"
#include "SetGenerator.h"

#include <QApplication>

#include <optional>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    InstallItalianTranslation(application);
    TModalDialogRunner dialogs;

    std::optional<TForm1> Form1;
    try {
        Form1.emplace(dialogs);
    } catch (const std::exception &error) {
        ShowStartupFailure(dialogs, error);
        return 1;
    }
    Form1->show();
    return application.exec();
}
