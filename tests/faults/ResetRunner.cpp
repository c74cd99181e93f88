// Runs resets for a test in a process of its own, so that the test can kill
// the server under a running reset, and so that a crash or a hang of the
// reset shows as such instead of taking the test down with it.
//
// One command a line on standard input, the path percent-encoded:
//   all PATH        ResetAllGenerators
//   INDEX PATH      ResetGenerator
// answered by one line: "ok", or "error " and the message, percent-encoded.
#include "Error.h"
#include "GeneratorReset.h"
#include "GeneratorTargets.h"

#include <QByteArray>
#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    TGeneratorReset reset;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QByteArray command = QByteArray::fromStdString(line);
        const qsizetype blank = command.indexOf(' ');
        const QByteArray target = command.left(blank);
        const QString path =
            QString::fromUtf8(QByteArray::fromPercentEncoding(command.mid(blank + 1)));
        try {
            if (target == "all")
                reset.ResetAllGenerators(path, ClinicLinks());
            else
                reset.ResetGenerator(path, GeneratorTargets[target.toInt()].Link);
            std::cout << "ok" << std::endl;
        } catch (const TError &error) {
            std::cout << "error " << error.Message().toUtf8().toPercentEncoding().toStdString()
                      << std::endl;
        }
    }
    return 0;
}
