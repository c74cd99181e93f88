// The yardstick for the program's start-up: an empty Qt window of the same
// size and title, with nothing behind it.
//
// With --box-on-click, the yardstick for a click: the window is one button
// that shows the program's success box, so that what a click costs the
// toolkit, from the input to the box on screen, can be taken off the
// program's clicks.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Generatori"));
    window.resize(374, 127);
    if (QApplication::arguments().contains(QStringLiteral("--box-on-click"))) {
        auto *button = new QPushButton(QStringLiteral("Avvia Tutti"), &window);
        button->setGeometry(window.rect());
        QObject::connect(button, &QPushButton::clicked, &window, [&window] {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Setgenerator"),
                            QStringLiteral("Operazione effettuata con successo"), QMessageBox::Ok,
                            &window);
            box.exec();
        });
    }
    window.show();
    return application.exec();
}
