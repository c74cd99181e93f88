#pragma once

#include "Attachment.h"
#include "GeneratorLink.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// One of the clinic's seven links, with the caption that the window's
// selector and setgenerator-cli show for it, and the two statements that
// the clinic's own procedure gives for it. The reset reads with the same
// statement, built from the link's names (KeyMaximumStatement).
struct TGeneratorTarget {
    QString Caption;
    TGeneratorLink Link;
    QString ReadStatement;
    QString WritePrefix; // the value is appended directly after its trailing blank
};

constexpr int GeneratorTargetCount = 7;

// The clinic's seven, in the order of the window's selector.
extern const std::array<TGeneratorTarget, GeneratorTargetCount> GeneratorTargets;

QStringList GeneratorTargetCaptions();

// The clinic's seven links, in the selector's order.
QList<TGeneratorLink> ClinicLinks();

// The login of the clinic's own programs, the window's among them.
TLogin ClinicLogin();
