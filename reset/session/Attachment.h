#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

// The client's own interfaces stay out of this header: those who call
// Handle() include <firebird/Interface.h> themselves.
namespace Firebird
{
class IAttachment;
} // namespace Firebird

// How long the client waits for a server to answer while attaching. A server
// that accepts the connection and never answers would otherwise hold the
// program for the client's default of three minutes.
constexpr int ConnectTimeoutSeconds = 15;

// The login the program attaches with: the schema's fixed one unless the
// caller names another. Embedded Firebird ignores the password; a server
// checks it.
struct TLogin {
    QString UserName;
    QString Password;
    // Where the login came from, in words for the user; when set, a refused
    // login's message names the user and this, so that the user knows which
    // setting to mend. Never the password.
    QString Origin;
    // What may be wrong with the password as it was read, told beside a
    // refused login: a blank at its end, a file in another encoding.
    QString Caution = {};
};

// Firebird's own login plugins, in the order the client offers them unless
// told otherwise.
const QStringList &AuthPluginNames();

// What the attach reads of the database before any statement is prepared.
struct TDatabaseVersion {
    unsigned Dialect = 3; // the database's SQL dialect
    unsigned OdsMajor =
        0; // its on-disk structure: 11 Firebird 2.5, 12 Firebird 3, 13 Firebird 4 and 5
};

// A database's name as a user typed or pasted it: without the blanks around
// it, nor the quotes that Explorer's "Copy as path" puts around a path.
QString TypedDatabaseName(const QString &text);

// Raises the program's own error for a name that must not reach the client:
// an empty one, and one holding a NUL, where the client would stop reading
// it and open another file, silently.
void RequireDatabaseName(const QString &databaseName);

// Whether the client reaches the database through a server, as it decides
// from the name: "host[/port]:path", "inet://...", and any other name with a
// ":" that is not a Windows drive letter.
bool NamesDatabaseOnServer(const QString &databaseName);

// One attachment to a database, detached when the object ends. Statements
// are prepared in the database's own SQL dialect: 3, or lower when the
// database's is lower.
class TAttachment
{
public:
    // The name's bytes (ToSystemBytes) are handed to the client unchanged:
    // a local path, or a server's "host[/port]:path". Raises a TError when
    // the attach fails. A caller that attached to the same database a moment
    // ago passes what it learnt then, and saves the server a round trip: the
    // database's version, and the authentication plugin the server took. The
    // client's default order offers Srp first, and a server that takes only
    // Srp256 (Firebird 4's default) costs each attach one more round trip.
    explicit TAttachment(const QString &databaseName, const TLogin &login,
                         std::optional<TDatabaseVersion> knownVersion = std::nullopt,
                         const QString &knownAuthPlugin = {});
    // Detaches unless Detach() did; a detach that fails only lets the handle go.
    ~TAttachment();
    TAttachment(const TAttachment &) = delete;
    TAttachment &operator=(const TAttachment &) = delete;

    // Detaches now, and raises a TError when the client refuses.
    void Detach();
    // Makes the client drop the connection at once, from any thread, ending
    // whatever call is waiting on it, a Detach() too; the server rolls back
    // what is open. Safe until the object ends.
    void Abort() noexcept;

    // Whether the connection still answers: one round trip.
    bool Alive() const noexcept;

    Firebird::IAttachment *Handle() const { return Attachment; }
    // The dialect statements are prepared in: 3, or the database's when lower.
    unsigned Dialect() const { return std::min(3U, Version.Dialect); }
    const TDatabaseVersion &DatabaseVersion() const { return Version; }
    // The user the attachment logged in as, as the login named it.
    const QString &UserName() const { return User; }

private:
    Firebird::IAttachment *Attachment = nullptr;
    QString User;
    bool Detached = false;
    TDatabaseVersion Version;
};
