/*
 * Resolves the names given to --table against the fixed GeneratorTargets, keeping the order in
 * which they were named. A name matches a target's caption or its table name, with letter case
 * ignored. A name that matches nothing, or a target named twice, raises a TError whose message
 * lists every target. AllTargets copies the full list, and LinksOf takes each target's link.
 */
#include "TargetNames.h"

#include "Error.h"

#include <algorithm>

namespace
{

// Each target as "caption (table)", comma-separated, for the unknown-name message.
QString TargetList()
{
    QStringList names;
    for (const TGeneratorTarget &target : GeneratorTargets)
        names << QStringLiteral("%1 (%2)").arg(target.Caption, target.Link.TableName);
    return names.join(QStringLiteral(", "));
}

const TGeneratorTarget *TargetNamed(const QString &name)
{
    const auto named =
        std::find_if(GeneratorTargets.begin(), GeneratorTargets.end(), [&](const auto &target) {
            // The first target whose caption or table name matches wins.
            return name.compare(target.Caption, Qt::CaseInsensitive) == 0 ||
                   name.compare(target.Link.TableName, Qt::CaseInsensitive) == 0;
        });
    return named == GeneratorTargets.end() ? nullptr : &*named;
}

} // namespace

QList<TGeneratorTarget> TargetsNamed(const QStringList &names)
{
    QList<TGeneratorTarget> targets;
    for (const QString &name : names) {
        const TGeneratorTarget *target = TargetNamed(name);
        if (!target)
            throw TError(QStringLiteral("Tabella sconosciuta \"%1\"; le tabelle sono: %2.")
                             .arg(name, TargetList()));
        // Duplicates are compared by link. So naming a target once by caption and once by table
        // name is still refused.
        if (std::any_of(targets.begin(), targets.end(),
                        [&](const auto &taken) { return taken.Link == target->Link; }))
            throw TError(
                QStringLiteral("--table indica due volte la tabella %1.").arg(target->Caption));
        // Targets are added in the order of the names, so the check above sees every earlier one.
        targets << *target;
    }
    return targets;
}

QList<TGeneratorTarget> AllTargets()
{
    return {GeneratorTargets.begin(), GeneratorTargets.end()};
}

QList<TGeneratorLink> LinksOf(const QList<TGeneratorTarget> &targets)
{
    QList<TGeneratorLink> links;
    for (const TGeneratorTarget &target : targets)
        links << target.Link;
    return links;
}
