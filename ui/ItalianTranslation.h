#pragma once

class QCoreApplication;

// Makes Qt's own dialogs and buttons Italian, like the rest of the program,
// whatever the desktop's language. Returns false when Qt's Italian
// translation is not installed; the program then runs with Qt's English.
bool InstallItalianTranslation(QCoreApplication &application);
