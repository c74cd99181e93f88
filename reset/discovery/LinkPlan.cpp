/*
 * Turns a TDiscovery into one TPlannedLink per discovered link, in discovery's order, deciding for
 * each whether its generator may be moved and, if not, which TLinkHold keeps it and the Italian
 * message shown for it. PlanLinks first gathers the undetermined reasons for each generator and
 * the distinct generators feeding each table and column. HoldOf then picks a hold for each link,
 * and a last pass spreads each generator's first hold to its other links. TFoundLinks keeps the
 * plan beside discovery's undetermined links and statement runners, and GeneratorGroups gives the
 * positions a reset may move.
 */
#include "LinkPlan.h"

#include "Attachment.h"
#include "KeyHeadroom.h"

#include <QHash>
#include <QMap>

namespace
{

// ALTER SEQUENCE's advice, the last sentence of an increment's hold.
QString IncrementAdvice(const QString &generator)
{
    // HoldMessage passes StatementName's spelling for the dialect here, not the catalogue name,
    // since the text carries a statement.
    return QStringLiteral("Il generatore non è stato modificato: correggerne l'incremento con "
                          "ALTER SEQUENCE %1 INCREMENT BY 1 e riprovare.")
        .arg(generator);
}

// What NEXT VALUE FOR does with an increment of 0 or below.
QString NextValueWith(qint64 increment, const QString &table)
{
    // Reached only for the two increment holds, so the increment is 0 or below: 0 picks the
    // duplicate-key sentence, anything negative the shrinking one.
    return increment == 0
               ? QStringLiteral("ogni NEXT VALUE FOR restituisce lo stesso numero, quindi dopo il "
                                "primo ogni inserimento nella tabella %1 fallisce su una chiave "
                                "duplicata.")
                     .arg(table)
               : QStringLiteral("NEXT VALUE FOR ne dà valori sempre più piccoli, che ricadono "
                                "sulle chiavi già presenti nella tabella %1.")
                     .arg(table);
}

// Each .arg fills the lowest placeholder left, every occurrence of it. So %1, the generator,
// appears three times in the literal-step text, and the four-argument call fills %5 to %8.
QString IncrementHoldMessage(const TDiscoveredLink &discovered, const QString &generator)
{
    const TGeneratorLink &link = discovered.Link;
    // HoldOf gives an increment hold only when Increment holds a value, so the fallback 0 never
    // reaches these messages.
    const qint64 increment = discovered.Facts.Increment.value_or(0);
    // The trigger names its own step: the declared increment matters to
    // every NEXT VALUE FOR, which the trigger does not use.
    if (discovered.Step.Kind == TGeneratorStep::TKind::Literal)
        return QStringLiteral("Il generatore %1 ha incremento %2, ma il trigger %3 lo usa con "
                              "GEN_ID(%1, %4) per la colonna %5.%6. L'incremento vale invece per "
                              "ogni NEXT VALUE FOR %1, da una procedura o da un programma: %7 %8")
            .arg(generator)
            .arg(increment)
            .arg(link.TriggerName)
            .arg(discovered.Step.Literal)
            .arg(link.TableName, link.KeyColumn, NextValueWith(increment, link.TableName),
                 IncrementAdvice(generator));
    // Without a literal step, the declared increment is what the trigger's use steps by too, so
    // its effect is the whole message.
    return QStringLiteral("Il generatore %1 ha incremento %2: %3 %4")
        .arg(generator)
        .arg(increment)
        .arg(NextValueWith(increment, link.TableName), IncrementAdvice(generator));
}

// Only the increment holds use the dialect's spelling of the generator; the other messages quote
// catalogue names. None leaves the switch and yields the empty message that means no hold.
QString HoldMessage(const TDiscoveredLink &discovered, TLinkHold hold, unsigned dialect,
                    const QStringList &columnGenerators, const QStringList &otherUses)
{
    const TGeneratorLink &link = discovered.Link;
    const QString generator = StatementName(link, link.GeneratorName, dialect);
    switch (hold) {
    case TLinkHold::None:
        break;
    case TLinkHold::ZeroIncrement:
    case TLinkHold::NegativeIncrement:
        return IncrementHoldMessage(discovered, generator);
    case TLinkHold::DownwardStep:
        return QStringLiteral("Il trigger %1 assegna alla colonna %2.%3 GEN_ID(%4, %5): il "
                              "generatore scende a ogni inserimento, quindi la chiave più grande "
                              "della tabella non dice dove deve stare. Il generatore %4 non è "
                              "stato modificato.")
            .arg(link.TriggerName, link.TableName, link.KeyColumn, link.GeneratorName)
            .arg(discovered.Step.Literal);
    case TLinkHold::KeptValue:
        return QStringLiteral("Il trigger %1 scrive nella colonna %2.%3 il valore attuale del "
                              "generatore, GEN_ID(%4, 0), senza farlo avanzare: la chiave più "
                              "grande della tabella non dice dove il generatore deve stare. Il "
                              "generatore %4 non è stato modificato.")
            .arg(link.TriggerName, link.TableName, link.KeyColumn, link.GeneratorName);
    case TLinkHold::KeyRewritten:
        // %1 is the rewriting trigger from KeyRewrittenBy, %4 the assigning one; they may be the
        // same trigger, in a later statement.
        return QStringLiteral("Il trigger %1 scrive di nuovo la colonna %2.%3 dopo che il trigger "
                              "%4 le ha dato il valore del generatore %5: la riga tiene l'altro "
                              "valore, quindi la chiave più grande della tabella non dice dove il "
                              "generatore deve stare. Il generatore %5 non è stato modificato.")
            .arg(discovered.KeyRewrittenBy, link.TableName, link.KeyColumn, link.TriggerName,
                 link.GeneratorName);
    case TLinkHold::SharedColumn:
        return QStringLiteral("La colonna %1.%2 riceve le chiavi dai generatori %3: la sua chiave "
                              "più grande può venire da uno qualsiasi di essi, quindi non dice "
                              "dove ciascuno deve stare. Il generatore %4 non è stato modificato.")
            .arg(link.TableName, link.KeyColumn, columnGenerators.join(QStringLiteral(", ")),
                 link.GeneratorName);
    case TLinkHold::UndeterminedUse:
        return QStringLiteral("Il generatore %1 non è stato modificato: è usato anche dove non si "
                              "può stabilire quale colonna riceve i suoi valori (%2).")
            .arg(link.GeneratorName, otherUses.join(QStringLiteral("; ")));
    }
    return {};
}

// The first check that applies wins: increment of 0 or below, downward step, value-keeping step,
// shared column, rewritten key, undetermined use. An unknown increment skips the first check. E.g.
// increment 0 with GEN_ID(G, -1) gives ZeroIncrement, and a shared column that is also rewritten
// gives SharedColumn.
TLinkHold HoldOf(const TDiscoveredLink &discovered, bool sharedColumn, bool undeterminedUse)
{
    const std::optional<qint64> increment = discovered.Facts.Increment;
    if (increment && *increment <= 0)
        return *increment == 0 ? TLinkHold::ZeroIncrement : TLinkHold::NegativeIncrement;
    if (discovered.Step.Downward())
        return TLinkHold::DownwardStep;
    if (discovered.Step.KeepsValue())
        return TLinkHold::KeptValue;
    if (sharedColumn)
        return TLinkHold::SharedColumn;
    if (!discovered.KeyRewrittenBy.isEmpty())
        return TLinkHold::KeyRewritten;
    if (undeterminedUse)
        return TLinkHold::UndeterminedUse;
    return TLinkHold::None;
}

using TColumnKey = std::pair<QString, QString>; // table, column

TColumnKey ColumnOf(const TDiscoveredLink &discovered)
{
    return {discovered.Link.TableName, discovered.Link.KeyColumn};
}

} // namespace

QList<TPlannedLink> PlanLinks(const TDiscovery &discovery, unsigned dialect)
{
    // Undetermined links without a generator name hold nothing and are left out; one generator may
    // collect several reasons.
    QHash<QString, QStringList> otherUses; // by generator
    for (const TUndeterminedLink &undetermined : discovery.Undetermined)
        if (!undetermined.GeneratorName.isEmpty())
            otherUses[undetermined.GeneratorName] << undetermined.Reason;
    // Generators per column are distinct and in discovery order, so two triggers feeding a column
    // from the same generator do not make it shared.
    QMap<TColumnKey, QStringList> generatorsOfColumn;
    for (const TDiscoveredLink &discovered : discovery.Links) {
        QStringList &generators = generatorsOfColumn[ColumnOf(discovered)];
        if (!generators.contains(discovered.Link.GeneratorName))
            generators << discovered.Link.GeneratorName;
    }

    QList<TPlannedLink> planned;
    QHash<QString, qsizetype> firstHeldOfGenerator;
    for (const TDiscoveredLink &discovered : discovery.Links) {
        const QStringList &columnGenerators = generatorsOfColumn.value(ColumnOf(discovered));
        const bool sharedColumn = columnGenerators.size() > 1;
        const QString &generator = discovered.Link.GeneratorName;
        const TLinkHold hold = HoldOf(discovered, sharedColumn, otherUses.contains(generator));
        // PositionKnown looks only at how the column's keys are produced, so a link held for its
        // increment or an undetermined use still reports true.
        const bool positionKnown = !sharedColumn && !discovered.Step.Downward() &&
                                   !discovered.Step.KeepsValue() &&
                                   discovered.KeyRewrittenBy.isEmpty();
        planned << TPlannedLink{
            discovered, hold,
            HoldMessage(discovered, hold, dialect, columnGenerators, otherUses.value(generator)),
            positionKnown};
        // Only each generator's first held link is remembered, by its index in planned.
        if (hold != TLinkHold::None && !firstHeldOfGenerator.contains(generator))
            firstHeldOfGenerator.insert(generator, planned.size() - 1);
    }
    // After every hold is known, an unheld link whose generator is held elsewhere copies that
    // first hold and message. E.g. G feeds A.ID alone and B.ID beside H; B's SharedColumn hold and
    // message pass to A, whose PositionKnown stays as computed.
    for (TPlannedLink &link : planned) {
        const auto held = firstHeldOfGenerator.constFind(link.Discovered.Link.GeneratorName);
        if (link.Hold == TLinkHold::None && held != firstHeldOfGenerator.cend()) {
            link.Hold = planned[*held].Hold;
            link.HoldMessage = planned[*held].HoldMessage;
        }
    }
    return planned;
}

// Filled in order: table and column, then maximum, then LargestKey of the facts (0 when it gives
// none), then the generator.
QString KeyAtLimitMessage(const TDiscoveredLink &link, qint64 maximum)
{
    const TGeneratorLink &named = link.Link;
    return QStringLiteral("La chiave più grande della colonna %1.%2, %3, è al limite del suo tipo "
                          "(%4) e non lascia posto a una chiave successiva: portarvi il "
                          "generatore %5 farebbe fallire ogni inserimento. Il generatore non è "
                          "stato modificato: le sue prossime chiavi restano sotto quel limite.")
        .arg(named.TableName, named.KeyColumn)
        .arg(maximum)
        .arg(LargestKey(link.Facts).value_or(0))
        .arg(named.GeneratorName);
}

QList<TGeneratorLink> TFoundLinks::GeneratorLinks() const
{
    QList<TGeneratorLink> links;
    for (const TPlannedLink &planned : Links)
        links << planned.Discovered.Link;
    return links;
}

QList<TDiscoveredLink> TFoundLinks::DiscoveredLinks() const
{
    QList<TDiscoveredLink> links;
    for (const TPlannedLink &planned : Links)
        links << planned.Discovered;
    return links;
}

// Held links are skipped; the rest are grouped by generator, in the order each generator first
// appears. E.g. links A, B (held), A, C give [[0, 2], [3]]. With Links from PlanLinks, a generator
// is held on all of its links or on none.
QList<QList<qsizetype>> TFoundLinks::GeneratorGroups() const
{
    QList<QList<qsizetype>> groups;
    QHash<QString, qsizetype> groupOfGenerator;
    for (qsizetype position = 0; position < Links.size(); ++position) {
        if (Links[position].Hold != TLinkHold::None)
            continue;
        const QString &generator = Links[position].Discovered.Link.GeneratorName;
        if (!groupOfGenerator.contains(generator)) {
            groupOfGenerator.insert(generator, groups.size());
            groups << QList<qsizetype>();
        }
        groups[groupOfGenerator.value(generator)] << position;
    }
    return groups;
}

// The dialect comes from the attachment, so the increment advice is spelt for that database.
TFoundLinks FindLinks(const TAttachment &attachment, const TTransaction &transaction)
{
    const TDiscovery discovery = DiscoverLinks(attachment, transaction);
    return {PlanLinks(discovery, attachment.Dialect()), discovery.Undetermined,
            discovery.StatementRunners};
}
