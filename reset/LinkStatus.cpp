#include "LinkStatus.h"

std::optional<TCheckStatus> CheckStatusOf(const TLinkState &state,
                                          const std::optional<TPlannedLink> &plan,
                                          const std::optional<TKeyHeadroom> &headroom)
{
    if (!state.Value)
        return std::nullopt;
    if (state.ZeroIncrement() || state.NegativeIncrement() || (plan && plan->Fault()))
        return TCheckStatus::Fault;
    if (plan && !plan->PositionKnown)
        return TCheckStatus::Undetermined;
    if (headroom && headroom->Exhausted())
        return TCheckStatus::Fault;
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

QString ExhaustedColumnMessage(const TGeneratorLink &link, const TKeyHeadroom &headroom,
                               qint64 value, std::optional<qint64> maximum)
{
    const QString failing =
        QStringLiteral("La colonna %1.%2 non può contenere valori oltre %3, e il generatore %4 "
                       "vale %5: ogni inserimento che ne prende la chiave fallisce già "
                       "(numeric value is out of range).")
            .arg(link.TableName, link.KeyColumn)
            .arg(headroom.Largest)
            .arg(link.GeneratorName)
            .arg(value);
    if (!maximum || *maximum < headroom.Largest)
        return failing + QStringLiteral(" Riportare il generatore alla chiave più grande della "
                                        "tabella con setgenerator-cli reset --all --lower, o "
                                        "allargare il tipo della colonna.");
    return failing + QStringLiteral(" Le chiavi della tabella arrivano già al limite: allargare "
                                    "il tipo della colonna (per esempio ALTER TABLE %1 ALTER %2 "
                                    "TYPE BIGINT).")
                         .arg(link.TableName, link.KeyColumn);
}
