#include "Utf8Locale.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <clocale>

#include <langinfo.h>

namespace
{

bool IsUtf8(const char *codeset)
{
    return qstricmp(codeset, "UTF-8") == 0 || qstricmp(codeset, "utf8") == 0;
}

bool CodesetIsUtf8()
{
    return IsUtf8(nl_langinfo(CODESET));
}

// Asked without setting the process's locale, which Qt sets from the
// environment anyway: the usual case then changes nothing at all.
bool EnvironmentIsUtf8()
{
    const locale_t named = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (named == nullptr)
        return false;
    const bool utf8 = IsUtf8(nl_langinfo_l(CODESET, named));
    freelocale(named);
    return utf8;
}

// "it_IT.ISO-8859-1@euro" becomes "it_IT.UTF-8", "C" becomes "C.UTF-8".
QByteArray Utf8Variant(QByteArray locale)
{
    for (const char end : {'.', '@'})
        if (const qsizetype at = locale.indexOf(end); at >= 0)
            locale.truncate(at);
    return locale + ".UTF-8";
}

} // namespace

void UseUtf8Locale()
{
    if (EnvironmentIsUtf8())
        return;
    // When the environment names a locale the system lacks, this fails and
    // the process stays in the C locale.
    std::setlocale(LC_ALL, "");
    const std::array<QByteArray, 2> candidates{Utf8Variant(std::setlocale(LC_CTYPE, nullptr)),
                                               QByteArray("C.UTF-8")};
    // Each try sets the locale; the first one that is UTF-8 stays.
    const auto taken =
        std::find_if(candidates.begin(), candidates.end(), [](const QByteArray &name) {
            return std::setlocale(LC_CTYPE, name.constData()) && CodesetIsUtf8();
        });
    // LC_ALL, when set, overrides LC_CTYPE, and then names the other
    // categories too: the same locale but for its codeset, or, where the
    // system lacks that, the C locale.
    if (taken != candidates.end())
        qputenv(qEnvironmentVariableIsEmpty("LC_ALL") ? "LC_CTYPE" : "LC_ALL", *taken);
}
