/*
 * Loads the client library once per process and hands out its master interface. Loading fails with
 * a TError that carries a message for the user, either when no library loads or when the library
 * lacks the entry point. NewDatabaseParameterBlock goes through Master, so its first call may be
 * the one that loads the library.
 */
#include "FirebirdClient.h"

#include "ClientLibrary.h"
#include "ClientStatus.h"
#include "Error.h"

#include <QLibrary>

#include <mutex>

namespace
{

using TGetMasterInterface = Firebird::IMaster *(*)();

Firebird::IMaster *LoadMaster()
{
    // Never unloaded: the engine it may bring along keeps threads of its own.
    QLibrary library;
    if (!LoadClientLibrary(library))
        throw TError(QStringLiteral("Impossibile caricare la libreria client di Firebird "
                                    "(%1). Installare il client di Firebird.")
                         .arg(ClientLibraryName()));
    const auto getMaster =
        reinterpret_cast<TGetMasterInterface>(library.resolve("fb_get_master_interface"));
    // resolve gives null when the library lacks the symbol, and only a client of Firebird 3 or
    // later exports it.
    if (!getMaster)
        throw TError(QStringLiteral("La libreria client di Firebird %1 non è utilizzabile: non "
                                    "offre fb_get_master_interface. Serve il client di Firebird "
                                    "3 o successivo.")
                         .arg(library.fileName()));
    return getMaster();
}

} // namespace

Firebird::IMaster *FirebirdClient::Master()
{
    static std::mutex loading;
    static Firebird::IMaster *master = nullptr;
    // The lock covers the whole load, so threads that call at once load the library only once. A
    // load that raises leaves master null, so a later call tries again.
    const std::lock_guard lock(loading);
    if (!master)
        master = LoadMaster();
    return master;
}

FirebirdClient::TParameterBlock FirebirdClient::NewDatabaseParameterBlock()
{
    TClientStatus status;
    return TParameterBlock(Master()->getUtilInterface()->getXpbBuilder(
        &status, Firebird::IXpbBuilder::DPB, nullptr, 0));
}
