#include "LinkDiscovery.h"

#include "Catalogue.h"
#include "GeneratorTargets.h"
#include "TriggerSource.h"
#include "TriggerType.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace
{

// RDB$DEPENDENCIES.RDB$DEPENDENT_TYPE codes of the routines that may use a
// generator.
constexpr int TriggerUser = 2;
constexpr int ProcedureUser = 5;
constexpr int FunctionUser = 15;
constexpr int PackageBodyUser = 19;

const QString NoSource = QStringLiteral("nessun sorgente");
const QString SeveralColumns = QStringLiteral("più colonne candidate: %1");
const QString UdrTrigger = QStringLiteral("trigger UDR");
const QString ExecuteStatement = QStringLiteral("EXECUTE STATEMENT");
const QString OnlyInRoutines = QStringLiteral("generatore usato solo in procedure");
const QString ThroughValue =
    QStringLiteral("generatore assegnato tramite una variabile o un'espressione");
const QString NoTriggerSource = QStringLiteral("sorgente del trigger non disponibile");
const QString UnreadSource = QStringLiteral("il sorgente del trigger non mostra a quale colonna "
                                            "va il generatore");
const QString OnlyInOtherTriggers =
    QStringLiteral("generatore usato solo in trigger inattivi o che non scattano prima di un "
                   "inserimento");
// A view's column, or one the source names wrongly.
const QString UnknownColumn = QStringLiteral("la colonna %1 non appartiene a una tabella");

using TColumnKey = std::pair<QString, QString>; // table, column

class TDiscoverer
{
public:
    explicit TDiscoverer(const TCatalogue &catalogue) : Catalogue(catalogue)
    {
        for (const TCatalogueColumn &column : catalogue.Columns)
            Columns.insert({column.TableName, column.ColumnName}, &column);
        for (const TCatalogueGenerator &generator : catalogue.Generators)
            Generators.insert(generator.Name, &generator);
    }

    TDiscovery Discover()
    {
        for (const TCatalogueColumn &column : Catalogue.Columns)
            if (column.Facts.Identity != TIdentityKind::None)
                AddLink({column.TableName,
                         column.ColumnName,
                         column.IdentityGenerator,
                         TLinkSource::IdentityColumn,
                         {}});
        for (const TCatalogueTrigger &trigger : Catalogue.Triggers)
            if (!trigger.Inactive && FiresBeforeInsert(trigger.Type))
                ReadTrigger(trigger);
        LinkTriggerAssignments();
        LinkClinicTables();
        ExplainUnlinkedGenerators();
        Sort();
        return Result;
    }

private:
    // A generator that a table's triggers assign to a column.
    struct TCandidate {
        QString Column;
        QString Trigger;
    };

    void Undetermined(const QString &generator, const QString &table, const QString &trigger,
                      const QString &reason)
    {
        const TUndeterminedLink entry{generator, table, trigger, reason};
        if (!Result.Undetermined.contains(entry))
            Result.Undetermined << entry;
        if (!generator.isEmpty())
            Explained.insert(generator);
    }

    void AddLink(const TGeneratorLink &link)
    {
        const TCatalogueColumn *column = Columns.value({link.TableName, link.KeyColumn});
        if (!column) {
            Undetermined(link.GeneratorName, link.TableName, link.TriggerName,
                         UnknownColumn.arg(link.KeyColumn));
            return;
        }
        TLinkFacts facts = column->Facts;
        if (const TCatalogueGenerator *generator = Generators.value(link.GeneratorName))
            facts.Increment = generator->Increment;
        Result.Links << TDiscoveredLink{link, facts};
        Linked.insert({link.TableName, link.KeyColumn});
        Explained.insert(link.GeneratorName);
    }

    void ReadTrigger(const TCatalogueTrigger &trigger)
    {
        if (!trigger.EngineName.isEmpty()) {
            Undetermined({}, trigger.TableName, trigger.Name, UdrTrigger);
            return;
        }
        const QStringList used = GeneratorsUsedBy(trigger.Name);
        if (trigger.Source.isEmpty()) {
            for (const QString &generator : used)
                Undetermined(generator, trigger.TableName, trigger.Name, NoTriggerSource);
            return;
        }
        const TTriggerReading reading = ReadTriggerSource(trigger.Source);
        if (reading.ExecutesStatement)
            Undetermined({}, trigger.TableName, trigger.Name, ExecuteStatement);
        QSet<QString> seen;
        for (const TGeneratorAssignment &assignment : reading.Assignments) {
            QList<TCandidate> &candidates = Candidates[{trigger.TableName, assignment.Generator}];
            candidates << TCandidate{assignment.Column, trigger.Name};
            seen.insert(assignment.Generator);
        }
        for (const QString &generator : reading.OtherUses) {
            Undetermined(generator, trigger.TableName, trigger.Name, ThroughValue);
            seen.insert(generator);
        }
        for (const QString &generator : reading.OnlyRead)
            seen.insert(generator);
        for (const QString &generator : used)
            if (!seen.contains(generator))
                Undetermined(generator, trigger.TableName, trigger.Name, UnreadSource);
    }

    QStringList GeneratorsUsedBy(const QString &trigger) const
    {
        QStringList names;
        for (const TCatalogueGenerator &generator : Catalogue.Generators)
            for (const TGeneratorUser &user : generator.UsedBy)
                if (user.Type == TriggerUser && user.Name == trigger)
                    names << generator.Name;
        return names;
    }

    void LinkTriggerAssignments()
    {
        for (auto it = Candidates.cbegin(); it != Candidates.cend(); ++it) {
            const auto &[table, generator] = it.key();
            QStringList columns;
            for (const TCandidate &candidate : it.value())
                if (!columns.contains(candidate.Column))
                    columns << candidate.Column;
            const QString &trigger = it.value().first().Trigger;
            if (columns.size() > 1)
                Undetermined(generator, table, trigger,
                             SeveralColumns.arg(columns.join(QStringLiteral(", "))));
            else
                AddLink({table, columns.first(), generator, TLinkSource::Trigger, trigger});
        }
    }

    void LinkClinicTables()
    {
        for (const TGeneratorLink &clinic : ClinicLinks()) {
            const TColumnKey key{clinic.TableName.toUpper(), clinic.KeyColumn.toUpper()};
            const QString generator = clinic.GeneratorName.toUpper();
            if (Columns.contains(key) && Generators.contains(generator) && !Linked.contains(key))
                AddLink({key.first, key.second, generator, TLinkSource::ClinicSchema, {}});
        }
    }

    void ExplainUnlinkedGenerators()
    {
        for (const TCatalogueGenerator &generator : Catalogue.Generators) {
            if (Explained.contains(generator.Name))
                continue;
            const auto usedBy = [&generator](std::initializer_list<int> types) {
                return std::any_of(generator.UsedBy.cbegin(), generator.UsedBy.cend(),
                                   [types](const TGeneratorUser &user) {
                                       return std::find(types.begin(), types.end(), user.Type) !=
                                              types.end();
                                   });
            };
            if (usedBy({TriggerUser}))
                Undetermined(generator.Name, {}, {}, OnlyInOtherTriggers);
            else if (usedBy({ProcedureUser, FunctionUser, PackageBodyUser}))
                Undetermined(generator.Name, {}, {}, OnlyInRoutines);
            else
                Undetermined(generator.Name, {}, {}, NoSource);
        }
    }

    void Sort()
    {
        std::sort(Result.Links.begin(), Result.Links.end(),
                  [](const TDiscoveredLink &a, const TDiscoveredLink &b) {
                      return std::tie(a.Link.TableName, a.Link.KeyColumn, a.Link.GeneratorName) <
                             std::tie(b.Link.TableName, b.Link.KeyColumn, b.Link.GeneratorName);
                  });
        std::sort(Result.Undetermined.begin(), Result.Undetermined.end(),
                  [](const TUndeterminedLink &a, const TUndeterminedLink &b) {
                      return std::tie(a.GeneratorName, a.TableName, a.TriggerName, a.Reason) <
                             std::tie(b.GeneratorName, b.TableName, b.TriggerName, b.Reason);
                  });
    }

    const TCatalogue &Catalogue;
    QMap<TColumnKey, const TCatalogueColumn *> Columns;
    QHash<QString, const TCatalogueGenerator *> Generators;
    // Keyed by table and generator, in a fixed order, and each list in the
    // order of the triggers' names.
    QMap<std::pair<QString, QString>, QList<TCandidate>> Candidates;
    QSet<TColumnKey> Linked;
    QSet<QString> Explained; // generators linked or already given a reason
    TDiscovery Result;
};

} // namespace

TDiscovery DiscoverLinks(const TCatalogue &catalogue)
{
    return TDiscoverer(catalogue).Discover();
}

TDiscovery DiscoverLinks(const TAttachment &attachment, const TTransaction &transaction)
{
    return DiscoverLinks(ReadCatalogue(attachment, transaction));
}
