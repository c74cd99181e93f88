#pragma once

#include "Error.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

// The message of the TError that action raises, or a null string when it
// raises none.
inline QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const TError &error) {
        return error.Message();
    }
    return {};
}

// Every entry of a folder, so that a test can see that nothing was created or
// left behind there.
inline QStringList FolderListing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}
