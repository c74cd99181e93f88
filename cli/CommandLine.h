#pragma once

#include "DatabaseReport.h"

#include <QString>
#include <QStringList>

#include <optional>

// A run that the command line asks for.
struct TCommandLine {
    TCommand Command = TCommand::Check;
    bool Json = false;
    int Jobs = 1;
    std::optional<int> TargetIndex; // reset --table: that target alone
    QStringList Databases;
};

// Either a run, or a text for the user and the exit status that goes with
// it: --help and --version for standard output, a usage error for standard
// error.
struct TParsedCommandLine {
    std::optional<TCommandLine> Run;
    QString Text;
    int ExitStatus = 0;
};

// Reads the program's arguments, and the lists that --from names.
TParsedCommandLine ParseCommandLine(const QStringList &arguments);
