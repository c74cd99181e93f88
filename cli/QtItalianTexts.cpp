/*
 * Loads Qt's own Italian translation from Qt's translations path and installs it. The application
 * owns the translator, which is deleted at once when the load fails.
 */
#include "QtItalianTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void InstallQtItalianTexts(QCoreApplication &application)
{
    auto *translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_it"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
