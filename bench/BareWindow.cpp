// The yardstick for the program's start-up: an empty Qt window of the same
// size and title, with nothing behind it.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Generatori"));
    window.resize(374, 127);
    window.show();
    return application.exec();
}
