/*
 * Turns a Firebird catalogue into links between generators and the key columns they fill, reasons
 * why other generators or triggers cannot be linked, and a list of the triggers and routines that
 * run EXECUTE STATEMENT. TDiscoverer indexes the catalogue once and reads every trigger's source
 * once, then Discover runs a fixed sequence of steps over shared state. Candidates collects
 * trigger assignments, Linked holds the columns already given a link, Explained holds the
 * generators already linked or given a reason, and TemporaryTableGenerators holds generators that
 * only feed temporary rows. Later steps read what earlier ones filled, so their order matters.
 */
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
// A user of this type whose RelationName is empty is known only by its internal domain name, and
// ListOtherUse reports it under that name.
constexpr int ComputedFieldUser = 3; // a computed column's, or a view column's, domain
constexpr int ProcedureUser = 5;
constexpr int FunctionUser = 15;
constexpr int PackageBodyUser = 19;

// Reasons stored in TUndeterminedLink entries. The %n placeholders are filled by QString::arg at
// the call sites, so their count must match those calls.
const QString NoSource = QStringLiteral("nessun sorgente");
const QString SeveralColumns = QStringLiteral("più colonne candidate: %1");
const QString UdrTrigger = QStringLiteral("trigger UDR");
const QString ExecuteStatement =
    QStringLiteral("il trigger esegue EXECUTE STATEMENT, il cui SQL, scritto mentre gira, può "
                   "prendere chiavi da qualsiasi generatore");
const QString OnlyInRoutines = QStringLiteral("generatore usato solo in procedure");
const QString ThroughValue =
    QStringLiteral("generatore assegnato tramite una variabile o un'espressione");
const QString NoTriggerSource = QStringLiteral("sorgente del trigger non disponibile");
const QString UnreadSource = QStringLiteral("il sorgente del trigger non mostra a quale colonna "
                                            "va il generatore");
const QString OnlyInOtherTriggers =
    QStringLiteral("generatore usato solo in trigger inattivi o che non scattano prima di un "
                   "inserimento");
const QString OnlyForTemporaryTables =
    QStringLiteral("generatore usato solo per tabelle temporanee, le cui righe durano quanto la "
                   "connessione o la transazione");
// %1 is the column and %2 the generator, in that order at the only call.
const QString StepExpression =
    QStringLiteral("il trigger assegna alla colonna %1 GEN_ID(%2, ...) con un passo che non è "
                   "un numero scritto nel sorgente: la direzione delle chiavi non si conosce");
const QString AlsoInInactiveTrigger =
    QStringLiteral("generatore usato anche nel trigger inattivo %1");
const QString AlsoInOtherTrigger =
    QStringLiteral("generatore usato anche nel trigger %1, che non scatta prima di un "
                   "inserimento");
const QString AlsoInProcedure = QStringLiteral("generatore usato anche nella procedura %1");
const QString AlsoInFunction = QStringLiteral("generatore usato anche nella funzione %1");
const QString AlsoInPackage = QStringLiteral("generatore usato anche nel package %1");
const QString AlsoElsewhere = QStringLiteral("generatore usato anche da %1");
const QString AlsoInView = QStringLiteral("generatore usato anche dalla vista %1 (colonna %2)");
const QString AlsoInComputedColumn =
    QStringLiteral("generatore usato anche dalla colonna calcolata %1.%2");
// A view's column, or one the source names wrongly.
const QString UnknownColumn = QStringLiteral("la colonna %1 non appartiene a una tabella");

using TColumnKey = std::pair<QString, QString>; // table, column

// Used once per catalogue: it keeps pointers into the catalogue's lists, so the catalogue must
// stay alive and unchanged while it runs. Discover appends to Result and fills its sets, so it
// must not be called twice.
class TDiscoverer
{
public:
    // Duplicate names overwrite earlier ones in these maps, so the last column, generator or
    // trigger of a given name is the one looked up.
    explicit TDiscoverer(const TCatalogue &catalogue) : Catalogue(catalogue)
    {
        for (const TCatalogueColumn &column : catalogue.Columns)
            Columns.insert({column.TableName, column.ColumnName}, &column);
        for (const TCatalogueGenerator &generator : catalogue.Generators)
            Generators.insert(generator.Name, &generator);
        // Each source is read once, whichever step asks what it shows.
        for (const TCatalogueTrigger &trigger : catalogue.Triggers) {
            Triggers.insert(trigger.Name, &trigger);
            // Temporary-table and inactive triggers are read too, because ListOtherUse and
            // ListStatementRunners ask about them.
            Readings.insert(trigger.Name, ReadTriggerSource(trigger.Source));
        }
    }

    TDiscovery Discover()
    {
        // Identity columns are linked directly from the catalogue's IdentityGenerator. Their link
        // names no trigger.
        for (const TCatalogueColumn &column : Catalogue.Columns)
            if (column.Facts.Identity != TIdentityKind::None)
                AddLink({column.TableName,
                         column.ColumnName,
                         column.IdentityGenerator,
                         TLinkSource::IdentityColumn,
                         {}});
        for (const TCatalogueTrigger &trigger : Catalogue.Triggers) {
            // Temporary-table triggers are never read for links. They only record which generators
            // feed their own short-lived rows, so that those uses are later excused rather than
            // reported.
            if (trigger.OnTemporaryTable) {
                for (const QString &generator : GeneratorsUsedBy(trigger.Name))
                    if (FeedsOnlyItsTemporaryRows(trigger, generator))
                        TemporaryTableGenerators.insert(generator);
            } else if (FeedsNewRows(trigger)) {
                // Only an active trigger that fires before an insert can give a new row its key.
                ReadTrigger(trigger);
            }
        }
        // Must follow the trigger loop, which fills Candidates, and which also fills
        // TemporaryTableGenerators for AddLink to flag.
        LinkTriggerAssignments();
        // Runs after the trigger links and skips columns already in Linked, so a link found in a
        // trigger wins over the clinic default.
        LinkClinicTables();
        // Needs every link in place, since it walks Result.Links.
        ListOtherUsesOfLinkedGenerators();
        // The last reason-giving step: it reaches only generators that no earlier step linked or
        // explained.
        ExplainUnlinkedGenerators();
        ListStatementRunners();
        // Gives the output one order, whatever the catalogue's order or the hash order.
        Sort();
        return Result;
    }

private:
    // A generator that a table's triggers assign to a column.
    struct TCandidate {
        QString Column;
        QString Trigger;
        // The step as the trigger's source shows it, later ranked by StepOf.
        TGeneratorStep Step;
    };

    // Every trigger of the catalogue has one, read in the constructor.
    const TTriggerReading &ReadingOf(const TCatalogueTrigger &trigger) const
    {
        // Precondition: the trigger must come from the catalogue. Any other name would dereference
        // constEnd().
        return *Readings.constFind(trigger.Name);
    }

    static bool FeedsNewRows(const TCatalogueTrigger &trigger)
    {
        return !trigger.Inactive && FiresBeforeInsert(trigger.Type);
    }

    void Undetermined(const QString &generator, const QString &table, const QString &trigger,
                      const QString &reason)
    {
        // Identical entries are kept once. For example, a trigger that runs EXECUTE STATEMENT and
        // assigns G twice yields one entry for G.
        const TUndeterminedLink entry{generator, table, trigger, reason};
        if (!Result.Undetermined.contains(entry))
            Result.Undetermined << entry;
        // Entries with no generator, such as a UDR trigger's, explain no generator.
        if (!generator.isEmpty())
            Explained.insert(generator);
    }

    void AddLink(const TGeneratorLink &link, const TGeneratorStep &step = {},
                 const QString &keyRewrittenBy = {})
    {
        // A column absent from the catalogue's key columns, such as a view's column or a misnamed
        // one, is reported instead. Its generator still counts as explained through Undetermined.
        const TCatalogueColumn *column = Columns.value({link.TableName, link.KeyColumn});
        if (!column) {
            Undetermined(link.GeneratorName, link.TableName, link.TriggerName,
                         UnknownColumn.arg(link.KeyColumn));
            return;
        }
        TLinkFacts facts = column->Facts;
        // If the generator is unknown, Increment stays as the column's facts hold it.
        if (const TCatalogueGenerator *generator = Generators.value(link.GeneratorName))
            facts.Increment = generator->Increment;
        Result.Links << TDiscoveredLink{link, facts, step,
                                        TemporaryTableGenerators.contains(link.GeneratorName),
                                        keyRewrittenBy};
        // Lets LinkClinicTables skip this column.
        Linked.insert({link.TableName, link.KeyColumn});
        Explained.insert(link.GeneratorName);
    }

    void ReadTrigger(const TCatalogueTrigger &trigger)
    {
        // With no source to read, the entry names the table and trigger but no generator.
        if (!trigger.EngineName.isEmpty()) {
            Undetermined({}, trigger.TableName, trigger.Name, UdrTrigger);
            return;
        }
        // The dependency list is the check on the reading: any generator it names that the source
        // does not account for is reported at the end.
        const QStringList used = GeneratorsUsedBy(trigger.Name);
        // Every generator the trigger depends on gets this reason. A trigger that depends on none
        // leaves no entry.
        if (trigger.Source.isEmpty()) {
            for (const QString &generator : used)
                Undetermined(generator, trigger.TableName, trigger.Name, NoTriggerSource);
            return;
        }
        const TTriggerReading &reading = ReadingOf(trigger);
        // Reading goes on after this, so the same assignments still become candidates below.
        if (reading.ExecutesStatement) {
            // Each generator the trigger assigns is held by it, so that none
            // is moved while the trigger's own SQL may take from it too.
            for (const TGeneratorAssignment &assignment : reading.Assignments)
                Undetermined(assignment.Generator, trigger.TableName, trigger.Name,
                             ExecuteStatement);
            if (reading.Assignments.isEmpty())
                Undetermined({}, trigger.TableName, trigger.Name, ExecuteStatement);
        }
        // The generator's value kept in a key column: the column's next key
        // is the generator's value itself, so it is one of its links.
        for (const TGeneratorAssignment &write : reading.CurrentValueWrites) {
            const TCatalogueColumn *column = Columns.value({trigger.TableName, write.Column});
            // Only a column with a key constraint counts. These generators are not added to seen,
            // so one the source shows nowhere else is reported as unread.
            if (column && column->Facts.Constraint != TKeyConstraint::None)
                Candidates[{trigger.TableName, write.Generator}]
                    << TCandidate{write.Column, trigger.Name, write.Step};
        }
        // Collects every generator the source accounts for. A dependency outside it gets
        // UnreadSource below.
        QSet<QString> seen;
        for (const TGeneratorAssignment &assignment : reading.Assignments) {
            seen.insert(assignment.Generator);
            // The direction of keys is unknown, so such an assignment is reported and never
            // becomes a candidate.
            if (assignment.Step.Kind == TGeneratorStep::TKind::Expression) {
                Undetermined(assignment.Generator, trigger.TableName, trigger.Name,
                             StepExpression.arg(assignment.Column, assignment.Generator));
                continue;
            }
            // Keyed by table and generator, so assignments from all of a table's triggers meet in
            // one list. For example, T1 and T2 both setting ID from G give a two-item list under
            // (table, G).
            QList<TCandidate> &candidates = Candidates[{trigger.TableName, assignment.Generator}];
            candidates << TCandidate{assignment.Column, trigger.Name, assignment.Step};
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
        // Follows the catalogue's generator order. A generator is listed once per matching UsedBy
        // entry.
        QStringList names;
        for (const TCatalogueGenerator &generator : Catalogue.Generators)
            for (const TGeneratorUser &user : generator.UsedBy)
                if (user.Type == TriggerUser && user.Name == trigger)
                    names << generator.Name;
        return names;
    }

    void LinkTriggerAssignments()
    {
        // No list is empty, because an entry is only ever created by appending to it.
        for (auto it = Candidates.cbegin(); it != Candidates.cend(); ++it) {
            const auto &[table, generator] = it.key();
            QStringList columns;
            for (const TCandidate &candidate : it.value())
                if (!columns.contains(candidate.Column))
                    columns << candidate.Column;
            // The first candidate's trigger names the link or the entry.
            const QString &trigger = it.value().first().Trigger;
            // For example, G set into ID by T1 and into CODE by T2 gives columns [ID, CODE]. That
            // is reported as several candidates and no link is made.
            if (columns.size() > 1)
                Undetermined(generator, table, trigger,
                             SeveralColumns.arg(columns.join(QStringLiteral(", "))));
            else
                AddLink({table, columns.first(), generator, TLinkSource::Trigger, trigger},
                        StepOf(it.value()), KeyRewriter(table, columns.first(), trigger));
        }
    }

    // The trigger that writes column again after trigger gave it a
    // generator's value: trigger itself in a later statement, or an active
    // before-insert trigger of the table that fires after it and gives the
    // column no generator of its own (that makes a shared column instead).
    QString KeyRewriter(const QString &table, const QString &column, const QString &trigger) const
    {
        // The trigger comes from a candidate, so the lookup always finds it.
        if (ReadingOf(*Triggers.value(trigger)).RewrittenColumns.contains(column))
            return trigger;
        const TCatalogueTrigger &assigning = *Triggers.value(trigger);
        for (const TCatalogueTrigger &later : Catalogue.Triggers) {
            // Triggers are ordered by (Position, Name). An assigning trigger at (0, A) is followed
            // by (0, B) and by (1, A), but not by (0, A) itself.
            if (later.TableName != table || !FeedsNewRows(later) || later.OnTemporaryTable ||
                std::tie(later.Position, later.Name) <=
                    std::tie(assigning.Position, assigning.Name))
                continue;
            const TTriggerReading &reading = ReadingOf(later);
            const bool givesGenerator =
                std::any_of(reading.Assignments.cbegin(), reading.Assignments.cend(),
                            [&](const TGeneratorAssignment &assignment) {
                                return assignment.Column == column;
                            });
            // The first match in catalogue order is returned, which is not necessarily the nearest
            // by position.
            if (reading.WrittenColumns.contains(column) && !givesGenerator)
                return later.Name;
        }
        return {};
    }

    // The step that decides where the column's keys run: a downward one
    // wherever a trigger takes it, else the generator's value kept as it is
    // (a step of 0) wherever a trigger writes that, else the declared
    // increment wherever a trigger uses NEXT VALUE FOR, else the first
    // trigger's.
    static TGeneratorStep StepOf(const QList<TCandidate> &candidates)
    {
        // Returns the first candidate whose step meets the condition. For example, steps +1 from
        // T1 and -1 from T2 yield T2's -1.
        const auto with = [&candidates](auto condition) {
            return std::find_if(
                candidates.cbegin(), candidates.cend(),
                [&](const TCandidate &candidate) { return condition(candidate.Step); });
        };
        if (const auto downward = with([](const TGeneratorStep &step) { return step.Downward(); });
            downward != candidates.cend())
            return downward->Step;
        if (const auto kept = with([](const TGeneratorStep &step) { return step.KeepsValue(); });
            kept != candidates.cend())
            return kept->Step;
        if (const auto declared = with([](const TGeneratorStep &step) {
                return step.Kind == TGeneratorStep::TKind::DeclaredIncrement;
            });
            declared != candidates.cend())
            return declared->Step;
        // If no step is downward, kept or declared, the first candidate's step is used.
        return candidates.first().Step;
    }

    // Each use of a linked generator that is not one of its links: the keys
    // it hands out there may lie anywhere, so its links' tables do not show
    // where it must stand. A trigger that only reads it, GEN_ID(g, 0), and a
    // global temporary table's trigger, whose keys last no longer than a
    // connection, do not count.
    void ListOtherUsesOfLinkedGenerators()
    {
        // std::as_const stops the QList detaching. ListOtherUse appends only to Undetermined, so
        // this list does not change during the loop.
        for (const TDiscoveredLink &linked : std::as_const(Result.Links)) {
            const TCatalogueGenerator *generator = Generators.value(linked.Link.GeneratorName);
            // A generator linked to several columns has its uses listed once. One missing from
            // Generators has no users to list.
            if (!generator || ListedUses.contains(generator->Name))
                continue;
            ListedUses.insert(generator->Name);
            for (const TGeneratorUser &user : generator->UsedBy)
                ListOtherUse(generator->Name, user);
        }
    }

    void ListOtherUse(const QString &generator, const TGeneratorUser &user)
    {
        switch (user.Type) {
        case TriggerUser:
            if (const TCatalogueTrigger *trigger = Triggers.value(user.Name)) {
                // Active before-insert triggers of ordinary tables are skipped because ReadTrigger
                // already turned their uses into candidates or reasons.
                if (FeedsOnlyItsTemporaryRows(*trigger, generator) ||
                    (!trigger->OnTemporaryTable && FeedsNewRows(*trigger)) ||
                    ReadsOnly(*trigger, generator))
                    return;
                Undetermined(generator, trigger->TableName, trigger->Name,
                             trigger->OnTemporaryTable ? TemporaryTableUse(*trigger, generator)
                             : trigger->Inactive       ? AlsoInInactiveTrigger.arg(trigger->Name)
                                                       : AlsoInOtherTrigger.arg(trigger->Name));
                return;
            }
            // A trigger missing from the catalogue falls through to the generic reason.
            break;
        case ProcedureUser:
            Undetermined(generator, {}, {}, AlsoInProcedure.arg(user.Name));
            return;
        case FunctionUser:
            Undetermined(generator, {}, {}, AlsoInFunction.arg(user.Name));
            return;
        case PackageBodyUser:
            Undetermined(generator, {}, {}, AlsoInPackage.arg(user.Name));
            return;
        case ComputedFieldUser:
            // Without a relation name, only the internal domain name is known, so the generic
            // reason is used.
            if (!user.RelationName.isEmpty()) {
                Undetermined(generator, {}, {},
                             (user.InView ? AlsoInView : AlsoInComputedColumn)
                                 .arg(user.RelationName, user.ColumnName));
                return;
            }
            break;
        default:
            break;
        }
        Undetermined(generator, {}, {}, AlsoElsewhere.arg(user.Name));
    }

    void ListStatementRunners()
    {
        // Inactive triggers are left out. Temporary-table triggers are included.
        for (const TCatalogueTrigger &trigger : Catalogue.Triggers)
            if (!trigger.Inactive && ReadingOf(trigger).ExecutesStatement)
                Result.StatementRunners << QStringLiteral("trigger %1").arg(trigger.Name);
        for (const TCatalogueModule &module : Catalogue.Modules) {
            // Module sources are read here on each run and not cached in Readings.
            if (!ReadTriggerSource(module.Source).ExecutesStatement)
                continue;
            // Any type code other than procedure or function is named a package.
            const QString kind = module.Type == ProcedureUser  ? QStringLiteral("procedura")
                                 : module.Type == FunctionUser ? QStringLiteral("funzione")
                                                               : QStringLiteral("package");
            Result.StatementRunners << kind + QLatin1Char(' ') + module.Name;
        }
    }

    // A trigger whose source shows that it only reads the generator.
    bool ReadsOnly(const TCatalogueTrigger &trigger, const QString &generator) const
    {
        // A UDR trigger's reading shows nothing, so it never counts as reading only.
        return trigger.EngineName.isEmpty() && ReadingOf(trigger).OnlyRead.contains(generator);
    }

    // Why a global temporary table's trigger's use of the generator is not
    // known.
    QString TemporaryTableUse(const TCatalogueTrigger &trigger, const QString &generator) const
    {
        // Called only for temporary-table triggers that FeedsOnlyItsTemporaryRows rejected.
        return ReadingOf(trigger).OtherUses.contains(generator) ? ThroughValue : UnreadSource;
    }

    // A global temporary table's trigger that uses the generator only for
    // the new row of its own table, or only reads it.
    bool FeedsOnlyItsTemporaryRows(const TCatalogueTrigger &trigger, const QString &generator) const
    {
        // A UDR trigger's use cannot be seen, so it is never excused.
        if (!trigger.OnTemporaryTable || !trigger.EngineName.isEmpty())
            return false;
        const TTriggerReading &reading = ReadingOf(trigger);
        const bool assigns = std::any_of(reading.Assignments.cbegin(), reading.Assignments.cend(),
                                         [&](const TGeneratorAssignment &assignment) {
                                             return assignment.Generator == generator;
                                         });
        // EXECUTE STATEMENT or a use through a value rules this out, even when the trigger also
        // assigns the generator to its own row.
        return !reading.ExecutesStatement && !reading.OtherUses.contains(generator) &&
               (assigns || reading.OnlyRead.contains(generator));
    }

    void LinkClinicTables()
    {
        for (const TGeneratorLink &clinic : ClinicLinks()) {
            // Names are uppercased to match how the catalogue stores unquoted identifiers.
            const TColumnKey key{clinic.TableName.toUpper(), clinic.KeyColumn.toUpper()};
            const QString generator = clinic.GeneratorName.toUpper();
            // A link is made only if the column and generator both exist and no earlier step has
            // linked the column.
            if (Columns.contains(key) && Generators.contains(generator) && !Linked.contains(key))
                AddLink({key.first, key.second, generator, TLinkSource::ClinicSchema, {}});
        }
    }

    void ExplainUnlinkedGenerators()
    {
        for (const TCatalogueGenerator &generator : Catalogue.Generators) {
            if (Explained.contains(generator.Name))
                continue;
            // True if any user of the generator has one of the given dependency types.
            const auto usedBy = [&generator](std::initializer_list<int> types) {
                return std::any_of(generator.UsedBy.cbegin(), generator.UsedBy.cend(),
                                   [types](const TGeneratorUser &user) {
                                       return std::find(types.begin(), types.end(), user.Type) !=
                                              types.end();
                                   });
            };
            // Checks run in this order. For example, a generator used only by an inactive trigger
            // gets OnlyInOtherTriggers, and one used only by a computed column gets NoSource.
            if (TemporaryTableGenerators.contains(generator.Name) &&
                !usedBy({ProcedureUser, FunctionUser, PackageBodyUser}))
                Undetermined(generator.Name, {}, {}, OnlyForTemporaryTables);
            else if (usedBy({TriggerUser}))
                Undetermined(generator.Name, {}, {}, OnlyInOtherTriggers);
            else if (usedBy({ProcedureUser, FunctionUser, PackageBodyUser}))
                Undetermined(generator.Name, {}, {}, OnlyInRoutines);
            else
                Undetermined(generator.Name, {}, {}, NoSource);
        }
    }

    void Sort()
    {
        // Links sort by table, then column, then generator.
        std::sort(Result.Links.begin(), Result.Links.end(),
                  [](const TDiscoveredLink &a, const TDiscoveredLink &b) {
                      return std::tie(a.Link.TableName, a.Link.KeyColumn, a.Link.GeneratorName) <
                             std::tie(b.Link.TableName, b.Link.KeyColumn, b.Link.GeneratorName);
                  });
        // Entries with no generator, such as those for UDR triggers, sort first, since an empty
        // string is less than any other.
        std::sort(Result.Undetermined.begin(), Result.Undetermined.end(),
                  [](const TUndeterminedLink &a, const TUndeterminedLink &b) {
                      return std::tie(a.GeneratorName, a.TableName, a.TriggerName, a.Reason) <
                             std::tie(b.GeneratorName, b.TableName, b.TriggerName, b.Reason);
                  });
    }

    const TCatalogue &Catalogue;
    // Every pointer here points into Catalogue's lists.
    QMap<TColumnKey, const TCatalogueColumn *> Columns;
    QHash<QString, const TCatalogueGenerator *> Generators;
    QHash<QString, const TCatalogueTrigger *> Triggers;
    QHash<QString, TTriggerReading> Readings; // by trigger
    // Generators that a global temporary table's triggers use.
    QSet<QString> TemporaryTableGenerators;
    QSet<QString> ListedUses; // linked generators whose other uses are listed
    // Keyed by table and generator, in a fixed order, and each list in the
    // order of the triggers' names.
    QMap<std::pair<QString, QString>, QList<TCandidate>> Candidates;
    QSet<TColumnKey> Linked;
    // Read by ExplainUnlinkedGenerators so that no generator gets a second, generic reason.
    QSet<QString> Explained; // generators linked or already given a reason
    TDiscovery Result;
};

} // namespace

// The discoverer is a temporary, used once, matching Discover's single-run rule.
TDiscovery DiscoverLinks(const TCatalogue &catalogue)
{
    return TDiscoverer(catalogue).Discover();
}

TDiscovery DiscoverLinks(const TAttachment &attachment, const TTransaction &transaction)
{
    // The catalogue returned by ReadCatalogue lives until this full expression ends, which
    // outlasts the whole Discover run.
    return DiscoverLinks(ReadCatalogue(attachment, transaction));
}
