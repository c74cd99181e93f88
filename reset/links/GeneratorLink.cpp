#include "GeneratorLink.h"

#include "SqlText.h"

namespace
{

// The clinic's schema was created by a script that wrote its names unquoted,
// each in a letter case of its own; every other link carries the names as the
// catalogue holds them.
bool NamedAsWritten(const TGeneratorLink &link)
{
    return link.Source == TLinkSource::ClinicSchema;
}

} // namespace

QString StatementName(const TGeneratorLink &link, const QString &name, unsigned dialect)
{
    // A database of dialect 1 knows no quoted names, and holds none that need them.
    if (NamedAsWritten(link) || dialect < 3)
        return name;
    return DelimitedIdentifier(name);
}

QString CatalogueName(const TGeneratorLink &link, const QString &name)
{
    return NamedAsWritten(link) ? name.toUpper() : name;
}
