#include "DatabaseList.h"

#include "Attachment.h"
#include "Error.h"
#include "StandardDescriptors.h"
#include "UserTextFile.h"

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
    const bool standardInput = fileName == QLatin1String("-");
    const TUserText list = DecodeUserText(standardInput ? ReadStandardInput() : ReadFile(fileName));
#ifdef _WIN32
    // Windows names every file in UTF-16: a list that is not UTF-8 was saved
    // in the ANSI code page, and its accented names would name no file.
    if (list.Found == TTextEncoding::NotUtf8)
        throw TError(NotUtf8Explanation(standardInput ? QStringLiteral("Lo standard input")
                                                      : FileNamed(fileName)));
#endif
    QStringList names;
    for (const QString &line : list.Text.split(QLatin1Char('\n'))) {
        const QString name = TypedDatabaseName(line);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}
