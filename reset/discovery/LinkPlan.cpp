#include "LinkPlan.h"

#include "Attachment.h"

#include <QHash>
#include <QSet>

namespace
{

QString HoldMessage(const TDiscoveredLink &discovered, TLinkHold hold, unsigned dialect)
{
    const TGeneratorLink &link = discovered.Link;
    const QString generator = StatementName(link, link.GeneratorName, dialect);
    switch (hold) {
    case TLinkHold::None:
        break;
    case TLinkHold::ZeroIncrement:
        return QStringLiteral("Il generatore %1 ha incremento 0: ogni NEXT VALUE FOR restituisce "
                              "lo stesso numero, quindi dopo il primo ogni inserimento nella "
                              "tabella %2 fallisce su una chiave duplicata. Il generatore non è "
                              "stato modificato: correggerne l'incremento con ALTER SEQUENCE %1 "
                              "INCREMENT BY 1 e riprovare.")
            .arg(generator, link.TableName);
    case TLinkHold::NegativeIncrement:
        return QStringLiteral("Il generatore %1 ha incremento %2: NEXT VALUE FOR ne dà valori "
                              "sempre più piccoli, che ricadono sulle chiavi già presenti nella "
                              "tabella %3. Il generatore non è stato modificato: correggerne "
                              "l'incremento con ALTER SEQUENCE %1 INCREMENT BY 1 e riprovare.")
            .arg(generator)
            .arg(discovered.Facts.Increment.value_or(0))
            .arg(link.TableName);
    case TLinkHold::UndeterminedUse:
        return QStringLiteral("Il generatore %1 è usato anche dove non si può stabilire quale "
                              "colonna riceve i suoi valori: non è stato modificato.")
            .arg(link.GeneratorName);
    }
    return {};
}

TLinkHold HoldOf(const TDiscoveredLink &discovered, const QSet<QString> &undeterminedGenerators)
{
    const std::optional<qint64> increment = discovered.Facts.Increment;
    if (increment && *increment <= 0)
        return *increment == 0 ? TLinkHold::ZeroIncrement : TLinkHold::NegativeIncrement;
    if (undeterminedGenerators.contains(discovered.Link.GeneratorName))
        return TLinkHold::UndeterminedUse;
    return TLinkHold::None;
}

} // namespace

QList<TPlannedLink> PlanLinks(const TDiscovery &discovery, unsigned dialect)
{
    QSet<QString> undeterminedGenerators;
    for (const TUndeterminedLink &undetermined : discovery.Undetermined)
        if (!undetermined.GeneratorName.isEmpty())
            undeterminedGenerators.insert(undetermined.GeneratorName);

    QList<TPlannedLink> planned;
    for (const TDiscoveredLink &discovered : discovery.Links) {
        const TLinkHold hold = HoldOf(discovered, undeterminedGenerators);
        planned << TPlannedLink{discovered, hold, HoldMessage(discovered, hold, dialect)};
    }
    return planned;
}

QList<TGeneratorLink> TFoundLinks::GeneratorLinks() const
{
    QList<TGeneratorLink> links;
    for (const TPlannedLink &planned : Links)
        links << planned.Discovered.Link;
    return links;
}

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

TFoundLinks FindLinks(const TAttachment &attachment, const TTransaction &transaction)
{
    const TDiscovery discovery = DiscoverLinks(attachment, transaction);
    return {PlanLinks(discovery, attachment.Dialect()), discovery.Undetermined};
}
