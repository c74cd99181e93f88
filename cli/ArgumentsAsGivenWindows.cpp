#include "ArgumentsAsGiven.h"

#include <QCoreApplication>

// Windows keeps the command line as UTF-16, and argv is its copy in the
// ANSI code page, where a name with a character outside that page is lost.
// Qt reads the UTF-16 line itself.
QStringList ArgumentsAsGiven(int, char **)
{
    return QCoreApplication::arguments();
}
