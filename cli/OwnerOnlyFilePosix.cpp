/*
 * Checks the open descriptor's mode with fstat, and refuses a password file whose group-read or
 * other-read bit is set. Only owner read and write bits may remain.
 */
#include "OwnerOnlyFile.h"

#include "Error.h"

#include <sys/stat.h>

void RequireOwnerOnly(const QFile &file)
{
    struct stat status {
    };
    // The check uses the descriptor that will be read, not the path, so it inspects the same file
    // that is read.
    if (fstat(file.handle(), &status) != 0)
        throw TError(QStringLiteral("Impossibile leggere il file %1.").arg(file.fileName()));
    if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0)
        throw TError(QStringLiteral("Il file %1 con la password è leggibile dal gruppo o da altri "
                                    "utenti: renderlo leggibile solo al proprietario, con chmod "
                                    "600 %1.")
                         .arg(file.fileName()));
}
