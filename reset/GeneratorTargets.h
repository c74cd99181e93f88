#pragma once

#include <QString>
#include <QStringList>

#include <array>

// A table whose keys come from a generator, and the two statements that put
// the generator back in line with the table's largest key.
struct TGeneratorTarget {
    QString Caption;
    QString TableName;
    QString KeyColumn;
    QString GeneratorName;
    QString ReadStatement;
    QString WritePrefix; // the value is appended directly after its trailing blank
};

constexpr int GeneratorTargetCount = 7;

// Indexed by target index: the selector's item index and the reset's argument.
extern const std::array<TGeneratorTarget, GeneratorTargetCount> GeneratorTargets;

QStringList GeneratorTargetCaptions();
