/*
 * Finds the folder of programs under test through an environment variable, and copies it with one
 * file left out, so a test can run a program from an incomplete folder.
 */
#include "WindowsPrograms.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QDir WindowsPrograms()
{
    return {qEnvironmentVariable("SETGEN_WINDOWS_PROGRAMS")};
}

bool CopyWithout(const QString &left, const QString &copy)
{
    const QDir programs = WindowsPrograms();
    QDirIterator files(programs.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relative = programs.relativeFilePath(files.next());
        if (relative == left)
            continue;
        const QString target = QDir(copy).filePath(relative);
        // Stops at the first folder or file that cannot be made, and leaves whatever was already
        // copied in place.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(files.filePath(), target))
            return false;
    }
    return true;
}
