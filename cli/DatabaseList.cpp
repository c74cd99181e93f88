#include "DatabaseList.h"

#include "Error.h"
#include "StandardDescriptors.h"
#include "SystemBytes.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace
{

QByteArray ReadStandardInput()
{
    // It reads as an empty list, which would hide the mistake.
    if (StandardInputWasClosed())
        throw TError(QStringLiteral("Lo standard input è chiuso: non c'è un elenco di database da "
                                    "leggere con --from -."));
    QFile file;
    QByteArray contents;
    if (file.open(stdin, QIODevice::ReadOnly))
        contents = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw TError(QStringLiteral("Impossibile leggere l'elenco dei database dallo standard "
                                    "input (--from -)."));
    return contents;
}

QByteArray ReadFile(const QString &fileName)
{
    QFile file(fileName);
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly))
        contents = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (!QFileInfo::exists(fileName))
            throw TError(QStringLiteral("Il file %1 non esiste.").arg(fileName));
        throw TError(QStringLiteral("Impossibile leggere il file %1.").arg(fileName));
    }
    return contents;
}

} // namespace

QStringList ReadDatabaseList(const QString &fileName)
{
    const QByteArray contents =
        fileName == QLatin1String("-") ? ReadStandardInput() : ReadFile(fileName);
    QStringList names;
    for (const QByteArray &line : contents.split('\n')) {
        const QString name = FromSystemBytes(line).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}
