#pragma once

#include "GeneratorCheck.h"

#include <QList>
#include <QString>

#include <optional>

enum class TCommand { Check, Reset };

// One target of one database. For a check, State holds what was found; for a
// reset, what was found before it, and After the generator's value after it.
struct TTargetReport {
    TGeneratorState State;
    std::optional<qint64> After;
};

struct TDatabaseReport {
    QString Database;
    QString Error; // empty when the database was checked or reset in full
    QList<TTargetReport> Targets;
};
