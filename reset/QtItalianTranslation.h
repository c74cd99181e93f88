#pragma once

class QCoreApplication;

// Makes the texts that Qt itself writes Italian, like the rest of both
// programs, whatever the desktop's language: the window's dialogs and
// buttons, the headings of --help and the command-line parser's errors.
// Returns false when Qt's Italian translation is not installed; Qt's texts
// then stay English.
bool InstallQtItalianTranslation(QCoreApplication &application);
