/*
 * Reads the owner and the access list of an already open file through its Windows handle. It then
 * goes through the list's allow entries and refuses the file when anyone can read it besides the
 * owner, the local system or the administrators. Any failure to get this information is reported
 * as an unreadable file.
 */
#include "OwnerOnlyFile.h"

#include "Error.h"

#include <QDir>

#include <io.h>
#include <windows.h>

#include <aclapi.h>

namespace
{

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    return IsWellKnownSid(sid, type) != FALSE;
}

// The system and the administrators can read every file anyway; anyone
// else whom an entry of the file's access list lets read it is one too many.
bool OthersMayRead(PSID owner, const ACL *access)
{
    // GetSecurityInfo gives a null list when the file has no access list at all.
    if (access == nullptr)
        return true; // no access list at all lets everyone in
    // Any one of these rights in an entry's mask counts as the right to read.
    constexpr ACCESS_MASK ReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
    // Only allow entries that apply to the file itself are weighed. Deny entries and other entry
    // types are skipped, and so are inherit-only entries, which bind only objects created inside.
    for (DWORD index = 0; index < access->AceCount; ++index) {
        void *entry = nullptr;
        // An entry that cannot be read is taken as one that lets others read.
        if (!GetAce(const_cast<ACL *>(access), index, &entry))
            return true;
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        PSID sid = const_cast<DWORD *>(&allowed->SidStart);
        if ((allowed->Mask & ReadRights) == 0 || EqualSid(sid, owner) ||
            IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinBuiltinAdministratorsSid))
            continue;
        return true;
    }
    return false;
}

} // namespace

void RequireOwnerOnly(const QFile &file)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    PSID owner = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (handle == INVALID_HANDLE_VALUE ||
        GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &access, nullptr, &descriptor) != ERROR_SUCCESS)
        throw TError(QStringLiteral("Impossibile leggere il file %1.")
                         .arg(QDir::toNativeSeparators(file.fileName())));
    // owner and access point into descriptor, so the check must run before LocalFree.
    const bool othersMayRead = OthersMayRead(owner, access);
    // The descriptor is freed before the throw below, so it is freed on both outcomes.
    LocalFree(descriptor);
    if (othersMayRead)
        throw TError(QStringLiteral("Il file %1 con la password è leggibile da altri utenti: "
                                    "renderlo leggibile solo al proprietario, con icacls \"%1\" "
                                    "/inheritance:r /grant:r \"%USERNAME%:R\".")
                         .arg(QDir::toNativeSeparators(file.fileName())));
}
