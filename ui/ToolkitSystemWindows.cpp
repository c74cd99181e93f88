/*
 * Looks for platforms/qwindows.dll beside the running executable, unless an environment variable
 * redirects Qt's platform lookup. Shows start failures both on standard error and in a system
 * message box.
 */
#include "ToolkitSystem.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cstdio>

#include <windows.h>

bool PlatformPluginMissing()
{
    for (const char *variable :
         {"QT_QPA_PLATFORM", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_PLUGIN_PATH"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return false;
    std::array<wchar_t, 32768> path{};
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer means the path was cut short, so no missing plugin is reported.
    if (length == 0 || length == path.size())
        return false;
    const QDir folder = QFileInfo(QString::fromWCharArray(path.data(), length)).dir();
    return !QFileInfo::exists(folder.filePath(QStringLiteral("platforms/qwindows.dll")));
}

void ShowToolkitFailure(const QString &title, const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(line.utf16()),
                reinterpret_cast<const wchar_t *>(title.utf16()), MB_OK | MB_ICONERROR);
}
