/*
 * Works out a link's check status from what was read of its generator and the link's plan, if any,
 * and builds the messages for a column whose type has run out and for a next key already taken.
 * CheckStatusOf tests in a fixed order where the first match wins: unreadable, then fault, then
 * taken next key, then undetermined, then the generator's position. ExhaustedColumnMessage uses
 * NextKeyFits, as LargestKeyAtLimit does, to choose its advice.
 */
#include "LinkStatus.h"

#include "FieldTypeCodes.h"
#include "KeyHeadroom.h"

std::optional<TCheckStatus> CheckStatusOf(const TLinkState &state,
                                          const std::optional<TPlannedLink> &plan)
{
    if (!state.Value)
        return std::nullopt;
    // Faults come first, so a zero increment reports Fault even when the next key is also found
    // taken.
    if (state.ZeroIncrement() || state.NegativeIncrement() || (plan && plan->Fault()))
        return TCheckStatus::Fault;
    // The generator's own value is tested: if value plus one step passes the column type's limit,
    // every insert fails, whatever the table holds.
    if (plan && !NextKeyFits(plan->Discovered.Facts, *state.Value, plan->Discovered.KeyStep()))
        return TCheckStatus::Fault;
    if (state.TakenNextKey)
        return TCheckStatus::Behind;
    // Reached only with no fault and no taken key, so a link with an unknown position whose next
    // key is taken still reports Behind.
    if (plan && (!plan->PositionKnown || LargestKeyAtLimit(state, *plan)))
        return TCheckStatus::Undetermined;
    const std::optional<TGeneratorStatus> position = state.Status();
    if (!position)
        return std::nullopt;
    switch (*position) {
    case TGeneratorStatus::Behind:
        return TCheckStatus::Behind;
    case TGeneratorStatus::Aligned:
        return TCheckStatus::Aligned;
    case TGeneratorStatus::Ahead:
        break;
    }
    return TCheckStatus::Ahead;
}

bool LargestKeyAtLimit(const TLinkState &state, const TPlannedLink &plan)
{
    // An empty table has no largest key that could sit at the limit, even where Maximum is set.
    return state.Maximum && !state.EmptyTable &&
           !NextKeyFits(plan.Discovered.Facts, *state.Maximum, plan.Discovered.KeyStep());
}

namespace
{

// A generator hands out 64-bit integers: a column that holds them all has
// no wider type to take.
bool HoldsEveryGeneratorValue(const TLinkFacts &facts)
{
    // Only a scale of 0 counts, so a scaled BIGINT column is not treated as already the widest
    // type.
    return facts.Scale == 0 &&
           (facts.FieldType == FieldTypeCode::BigInt || facts.FieldType == FieldTypeCode::Int128);
}

} // namespace

QString ExhaustedColumnMessage(const TDiscoveredLink &link, qint64 value,
                               std::optional<qint64> maximum)
{
    const TGeneratorLink &named = link.Link;
    const qint64 largest = LargestKey(link.Facts).value_or(0);
    const QString failing =
        QStringLiteral("La colonna %1.%2 non può contenere valori oltre %3, e il generatore %4 "
                       "vale %5: ogni inserimento che ne prende la chiave fallisce già "
                       "(numeric value is out of range).")
            .arg(named.TableName, named.KeyColumn)
            .arg(largest)
            .arg(named.GeneratorName)
            .arg(value);
    // With no maximum, or a largest key that still has room after it, lowering the generator to
    // the largest key clears the fault; otherwise the table's own keys are at the limit.
    const bool roomBelow = !maximum || NextKeyFits(link.Facts, *maximum, link.KeyStep());
    const QString widen = QStringLiteral("allargare il tipo della colonna (per esempio ALTER TABLE "
                                         "%1 ALTER %2 TYPE BIGINT)")
                              .arg(named.TableName, named.KeyColumn);
    if (roomBelow)
        return failing + QStringLiteral(" Riportare il generatore alla chiave più grande della "
                                        "tabella con setgenerator-cli reset --all --lower%1.")
                             .arg(HoldsEveryGeneratorValue(link.Facts)
                                      ? QString()
                                      : QStringLiteral(", o ") + widen);
    if (HoldsEveryGeneratorValue(link.Facts))
        return failing + QStringLiteral(" Le chiavi della tabella arrivano già al limite, e il "
                                        "tipo della colonna contiene già ogni valore che un "
                                        "generatore può dare: le chiavi vanno rinumerate.");
    return failing +
           QStringLiteral(" Le chiavi della tabella arrivano già al limite: %1.").arg(widen);
}

QString TakenNextKeyMessage(const TGeneratorLink &link, qint64 key)
{
    return QStringLiteral("La chiave %1, che il generatore %2 darà al prossimo inserimento, è già "
                          "nella colonna %3.%4: quell'inserimento fallirà su una chiave "
                          "duplicata.")
        .arg(key)
        .arg(link.GeneratorName, link.TableName, link.KeyColumn);
}
