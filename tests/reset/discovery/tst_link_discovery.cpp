#include "Catalogue.h"
#include "LinkDiscovery.h"

#include <QTest>

Q_DECLARE_METATYPE(TCatalogue)

// Catalogues that no server of the test suite makes: a trigger whose source
// the catalogue lost, and generators that a trigger names without feeding.
class TestLinkDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void explainsWhatItCannotLink_data();
    void explainsWhatItCannotLink();
};

namespace
{

constexpr qint64 BeforeInsert = 1;
constexpr int TriggerUser = 2;

// ORDINI.ID, with a trigger ORDINI_BI of source that uses GEN_ORDINI, and a
// trigger RIGHE_BI of RIGHE with source, both known to use GEN_ORDINI.
TCatalogue Catalogue(const QString &ordiniSource, const QString &righeSource)
{
    TCatalogue catalogue;
    catalogue.Columns << TCatalogueColumn{QStringLiteral("ORDINI"), QStringLiteral("ID"), {}, {}};
    catalogue.Triggers << TCatalogueTrigger{QStringLiteral("ORDINI_BI"),
                                            QStringLiteral("ORDINI"),
                                            BeforeInsert,
                                            false,
                                            {},
                                            ordiniSource}
                       << TCatalogueTrigger{QStringLiteral("RIGHE_BI"),
                                            QStringLiteral("RIGHE"),
                                            BeforeInsert,
                                            false,
                                            {},
                                            righeSource};
    catalogue.Generators << TCatalogueGenerator{
        QStringLiteral("GEN_ORDINI"),
        1,
        {{QStringLiteral("ORDINI_BI"), TriggerUser}, {QStringLiteral("RIGHE_BI"), TriggerUser}}};
    return catalogue;
}

QStringList Described(const TDiscovery &discovery)
{
    QStringList lines;
    for (const TDiscoveredLink &found : discovery.Links)
        lines << QStringLiteral("%1.%2 <- %3")
                     .arg(found.Link.TableName, found.Link.KeyColumn, found.Link.GeneratorName);
    for (const TUndeterminedLink &entry : discovery.Undetermined)
        lines << QStringLiteral("%1 %2 %3: %4")
                     .arg(entry.GeneratorName, entry.TableName, entry.TriggerName, entry.Reason);
    return lines;
}

} // namespace

void TestLinkDiscovery::explainsWhatItCannotLink_data()
{
    QTest::addColumn<TCatalogue>("catalogue");
    QTest::addColumn<QStringList>("expected");

    const QString feeds = QStringLiteral("as begin new.id = gen_id(gen_ordini, 1); end");
    QTest::newRow("a trigger only reads the generator")
        << Catalogue(feeds, QStringLiteral("as begin new.ultimo = gen_id(gen_ordini, 0); end"))
        << QStringList{"ORDINI.ID <- GEN_ORDINI"};
    QTest::newRow("a trigger's source is gone")
        << Catalogue(feeds, {})
        << QStringList{"ORDINI.ID <- GEN_ORDINI",
                       "GEN_ORDINI RIGHE RIGHE_BI: sorgente del trigger non disponibile"};
    QTest::newRow("a trigger's source does not show the use")
        << Catalogue(feeds, QStringLiteral("as begin new.id = gen_id(gen_altro, 1); end"))
        << QStringList{"ORDINI.ID <- GEN_ORDINI",
                       "GEN_ALTRO RIGHE RIGHE_BI: la colonna ID non appartiene a una tabella",
                       "GEN_ORDINI RIGHE RIGHE_BI: il sorgente del trigger non mostra a quale "
                       "colonna va il generatore"};
}

void TestLinkDiscovery::explainsWhatItCannotLink()
{
    QFETCH(TCatalogue, catalogue);
    QFETCH(QStringList, expected);

    QCOMPARE(Described(DiscoverLinks(catalogue)), expected);
}

QTEST_APPLESS_MAIN(TestLinkDiscovery)
#include "tst_link_discovery.moc"
