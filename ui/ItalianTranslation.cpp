/*
 * Sets Italian for Italy as the default locale, and installs Qt's qtbase_it catalogue from Qt's
 * translations folder.
 */
#include "ItalianTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallItalianTranslation(QCoreApplication &application)
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    auto *translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_it"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleted at once, or the application would keep an empty translator until it ends.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
