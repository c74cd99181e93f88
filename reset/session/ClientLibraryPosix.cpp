#include "ClientLibrary.h"

bool LoadClientLibrary(QLibrary &library)
{
    // libfbclient.so.2, where the system's loader finds it.
    library.setFileNameAndVersion(QStringLiteral("fbclient"), 2);
    return library.load();
}

QString ClientLibraryName()
{
    return QStringLiteral("libfbclient");
}
