#pragma once

class QCoreApplication;

// Makes the texts that Qt itself writes, such as the headings of --help and
// the command-line parser's errors, Italian like the rest of the program.
// Without Qt's Italian translation installed they stay English.
void InstallQtItalianTexts(QCoreApplication &application);
