#include "TargetNames.h"

#include "Error.h"
#include "GeneratorTargets.h"

#include <optional>

namespace
{

QString TargetList()
{
    QStringList names;
    for (const TGeneratorTarget &target : GeneratorTargets)
        names << QStringLiteral("%1 (%2)").arg(target.Caption, target.TableName);
    return names.join(QStringLiteral(", "));
}

std::optional<int> TargetNamed(const QString &name)
{
    for (int index = 0; index < GeneratorTargetCount; ++index) {
        const TGeneratorTarget &target = GeneratorTargets[index];
        if (name.compare(target.Caption, Qt::CaseInsensitive) == 0 ||
            name.compare(target.TableName, Qt::CaseInsensitive) == 0)
            return index;
    }
    return std::nullopt;
}

} // namespace

QList<int> TargetsNamed(const QStringList &names)
{
    QList<int> targets;
    for (const QString &name : names) {
        const std::optional<int> index = TargetNamed(name);
        if (!index)
            throw TError(QStringLiteral("Tabella sconosciuta \"%1\"; le tabelle sono: %2.")
                             .arg(name, TargetList()));
        if (targets.contains(*index))
            throw TError(QStringLiteral("--table indica due volte la tabella %1.")
                             .arg(GeneratorTargets[*index].Caption));
        targets << *index;
    }
    return targets;
}

QList<int> AllTargets()
{
    QList<int> targets;
    for (int index = 0; index < GeneratorTargetCount; ++index)
        targets << index;
    return targets;
}
