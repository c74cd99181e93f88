#pragma once

#include <QString>

// The caption of the program's message boxes. The program sets no title of
// its own: it follows from the executable's file name, so that a renamed copy
// is captioned after its new name.
QString ApplicationTitleOf(const QString &executableFilePath);
QString ApplicationTitle();
