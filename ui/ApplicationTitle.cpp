/*
 * Captions boxes from the executable's file name, taken up to its first dot.
 */
#include "ApplicationTitle.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ApplicationTitleOf(const QString &executableFilePath)
{
    const QString name = QFileInfo(executableFilePath).fileName().section(QLatin1Char('.'), 0, 0);
    // Only the first letter keeps its case, so SetGenerator.exe gives Setgenerator.
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    return ApplicationTitleOf(QCoreApplication::applicationFilePath());
}
