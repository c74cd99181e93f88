#include "DatabaseList.h"

#include "Error.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace
{

bool Open(QFile &file, const QString &fileName)
{
    if (fileName == QLatin1String("-"))
        return file.open(stdin, QIODevice::ReadOnly);
    file.setFileName(fileName);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

QStringList ReadDatabaseList(const QString &fileName)
{
    QFile file;
    if (!Open(file, fileName)) {
        if (!QFileInfo::exists(fileName))
            throw TError(QStringLiteral("Il file %1 non esiste.").arg(fileName));
        throw TError(QStringLiteral("Impossibile leggere il file %1.").arg(fileName));
    }
    QStringList names;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}
