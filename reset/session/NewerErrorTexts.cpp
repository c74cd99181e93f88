#include "NewerErrorTexts.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace
{

// Firebird 4's codes that a check or a reset can meet: the permissions of
// the user the server checked, and a connection that the server ends. "@1"
// stands for the first argument, as in Firebird's own texts.
const char *NewerErrorText(ISC_STATUS code)
{
    switch (code) {
    case 335545112: // isc_miss_prvlg
        return "Manca il privilegio di sistema @1";
    case 335545127: // isc_cfg_stmt_timeout
        return "Scaduto il tempo massimo per un'istruzione fissato nella configurazione del "
               "server";
    case 335545130: // isc_att_shut_killed
        return "Connessione chiusa dall'amministratore del database";
    case 335545132: // isc_att_shut_db_down
        return "Il database è stato chiuso (shutdown)";
    case 335545133: // isc_att_shut_engine
        return "Il server Firebird è stato arrestato";
    case 335545204: // isc_db_crypt_key
        return "Manca la chiave di cifratura del database per questa connessione";
    case 335545254: // isc_effective_user
        return "Permessi verificati per l'utente @1";
    default:
        return nullptr;
    }
}

// A status vector carries its texts as pointers held in its integers.
const char *TextAt(ISC_STATUS item)
{
    return reinterpret_cast<const char *>(item); // NOLINT(performance-no-int-to-ptr)
}

struct TStatusEntry {
    ISC_STATUS Code = 0;
    QStringList Arguments;
};

// The codes of a status vector, each with the arguments that follow it.
void AppendEntries(const ISC_STATUS *vector, QList<TStatusEntry> &entries)
{
    qsizetype current = -1;
    for (const ISC_STATUS *item = vector; *item != isc_arg_end;
         item += item[0] == isc_arg_cstring ? 3 : 2) {
        switch (item[0]) {
        case isc_arg_gds:
            entries.append(TStatusEntry{item[1], {}});
            current = entries.size() - 1;
            break;
        case isc_arg_string:
            if (current >= 0)
                entries[current].Arguments << QString::fromUtf8(TextAt(item[1]));
            break;
        case isc_arg_cstring:
            if (current >= 0)
                entries[current].Arguments
                    << QString::fromUtf8(TextAt(item[2]), static_cast<qsizetype>(item[1]));
            break;
        case isc_arg_number:
            if (current >= 0)
                entries[current].Arguments << QString::number(item[1]);
            break;
        default: // a text of the system's, or the SQLSTATE: no argument of a code
            current = -1;
        }
    }
}

// In the order the client formats them: the errors, then the warnings.
QList<TStatusEntry> EntriesOf(const Firebird::IStatus &status)
{
    QList<TStatusEntry> entries;
    if (status.getState() & Firebird::IStatus::STATE_ERRORS)
        AppendEntries(status.getErrors(), entries);
    if (status.getState() & Firebird::IStatus::STATE_WARNINGS)
        AppendEntries(status.getWarnings(), entries);
    return entries;
}

QString TextOf(const TStatusEntry &entry)
{
    if (const char *known = NewerErrorText(entry.Code))
        return QString::fromUtf8(known).replace(QStringLiteral("@1"), entry.Arguments.value(0));
    // The server's arguments still help whoever looks the code up.
    const QString arguments =
        entry.Arguments.isEmpty()
            ? QString()
            : QStringLiteral(" (%1)").arg(entry.Arguments.join(QStringLiteral(", ")));
    return QStringLiteral("errore %1 del server, sconosciuto a questo client Firebird%2")
        .arg(QString::number(entry.Code), arguments);
}

} // namespace

QString WithNewerErrorTexts(const QString &text, const Firebird::IStatus &status)
{
    // Every line after the first starts with "-".
    static const QRegularExpression unknownCode(QStringLiteral("^(-?)unknown ISC error (\\d+)$"));
    QList<TStatusEntry> entries = EntriesOf(status);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch match = unknownCode.match(line);
        if (!match.hasMatch())
            continue;
        const ISC_STATUS code = match.captured(2).toLong();
        // Taken in turn: a code that comes twice has a line for each entry.
        const auto entry =
            std::find_if(entries.begin(), entries.end(),
                         [code](const TStatusEntry &found) { return found.Code == code; });
        if (entry == entries.end())
            continue;
        line = match.captured(1) + TextOf(*entry);
        entries.erase(entry);
    }
    return lines.join(QLatin1Char('\n'));
}
