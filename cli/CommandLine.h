#pragma once

#include "Attachment.h"
#include "DatabaseReport.h"
#include "GeneratorTargets.h"
#include "LinkOutcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A run that the command line asks for.
struct TCommandLine {
    TCommand Command = TCommand::Check;
    bool Json = false;
    int Jobs = 1;
    // The targets a reset resets, in this order: those that --table names,
    // else all seven.
    QList<TGeneratorTarget> Targets;
    // Check or reset the links the catalogue shows instead of the seven.
    bool AllLinks = false;
    TAheadGenerator Ahead = TAheadGenerator::Keep; // for AllLinks
    TLogin Login;
    QStringList Databases;
    // A signal came while the lists of --from were read: no database is to
    // start, and the report has only to say that the run was interrupted.
    bool InterruptedBeforeStart = false;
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
