/*
 * Feeds hand-built catalogues to DiscoverLinks, with no database, and compares a one-line
 * description of each found link and each undetermined entry with the expected list. Catalogue
 * builds ORDINI.ID fed by GEN_ORDINI through ORDINI_BI, plus a trigger RIGHE_BI on RIGHE whose
 * source each row chooses. WithUser replaces the generator's users with ORDINI_BI and one other
 * user, and can add that user's trigger made by Trigger. The first test covers trigger sources
 * that are missing or do not show a feed; the second covers the other objects and trigger kinds
 * that use the linked generator.
 */
#include "Catalogue.h"
#include "LinkDiscovery.h"

#include <QTest>

// Lets TCatalogue be a QTest data column and be read back with QFETCH, which both need a
// registered metatype.
Q_DECLARE_METATYPE(TCatalogue)

// Catalogues that no server of the test suite makes: a trigger whose source
// the catalogue lost, and generators that a trigger names without feeding;
// and the other users of a linked generator that the catalogue may show.
class TestLinkDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void explainsWhatItCannotLink_data();
    void explainsWhatItCannotLink();
    void listsEveryOtherUse_data();
    void listsEveryOtherUse();
};

namespace
{

// Trigger type codes and the user code of a trigger, given as the catalogue rows below report
// them.
constexpr qint64 BeforeInsert = 1;
constexpr qint64 AfterUpdate = 4;
constexpr int TriggerUser = 2;

// ORDINI.ID, with a trigger ORDINI_BI of source that uses GEN_ORDINI, and a
// trigger RIGHE_BI of RIGHE with source, both known to use GEN_ORDINI.
TCatalogue Catalogue(const QString &ordiniSource, const QString &righeSource)
{
    TCatalogue catalogue;
    catalogue.Columns << TCatalogueColumn{QStringLiteral("ORDINI"), QStringLiteral("ID"), {}, {}};
    // Both triggers are active before-insert triggers; the fourth field is the inactive flag, as
    // the Trigger helper below names it.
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
    // GEN_ORDINI lists both triggers as users, so discovery has to read each source to decide
    // whether and where it feeds a column.
    catalogue.Generators << TCatalogueGenerator{
        QStringLiteral("GEN_ORDINI"),
        1,
        {{QStringLiteral("ORDINI_BI"), TriggerUser}, {QStringLiteral("RIGHE_BI"), TriggerUser}}};
    return catalogue;
}

// Links print as TABLE.COLUMN <- GENERATOR and undetermined entries as generator, table, trigger
// and reason; an entry for a procedure, function or package has an empty table and trigger, so it
// prints as "GEN_ORDINI  : ..." with two spaces.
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
    // gen_id with increment 0 only reads the generator, so RIGHE_BI adds no entry and the one link
    // is the whole result.
    QTest::newRow("a trigger only reads the generator")
        << Catalogue(feeds, QStringLiteral("as begin new.ultimo = gen_id(gen_ordini, 0); end"))
        << QStringList{"ORDINI.ID <- GEN_ORDINI"};
    // An empty source leaves RIGHE_BI's listed use of GEN_ORDINI unexplained, and discovery
    // reports it rather than dropping it.
    QTest::newRow("a trigger's source is gone")
        << Catalogue(feeds, {})
        << QStringList{"ORDINI.ID <- GEN_ORDINI",
                       "GEN_ORDINI RIGHE RIGHE_BI: sorgente del trigger non disponibile"};
    // RIGHE_BI feeds gen_altro into ID, but the catalogue knows only ORDINI.ID, so GEN_ALTRO is
    // refused for that column; GEN_ORDINI, still listed as used by RIGHE_BI, has no visible use in
    // its source.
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

// ORDINI.ID fed by GEN_ORDINI through ORDINI_BI, and one more user of it.
TCatalogue WithUser(const TGeneratorUser &user, const TCatalogueTrigger &trigger = {})
{
    // RIGHE_BI gets an empty body and the users set below leaves it out, so only the added user
    // can produce an entry.
    TCatalogue catalogue = Catalogue(QStringLiteral("as begin new.id = gen_id(gen_ordini, 1); end"),
                                     QStringLiteral("as begin end"));
    catalogue.Generators[0].UsedBy = {{QStringLiteral("ORDINI_BI"), TriggerUser}, user};
    // A default-built trigger has an empty name, which is how the function, package and procedure
    // rows add none.
    if (!trigger.Name.isEmpty())
        catalogue.Triggers << trigger;
    return catalogue;
}

// Builds a trigger on RIGHE; the fourth field is the inactive flag and the seventh marks a
// temporary table's trigger.
TCatalogueTrigger Trigger(const char *name, qint64 type, bool inactive, const char *source,
                          bool temporary = false)
{
    return {QString::fromUtf8(name),
            QStringLiteral("RIGHE"),
            type,
            inactive,
            {},
            QString::fromUtf8(source),
            temporary};
}

void TestLinkDiscovery::listsEveryOtherUse_data()
{
    QTest::addColumn<TCatalogue>("catalogue");
    QTest::addColumn<QStringList>("expected");

    // Dependent type codes for a procedure, a function and a package body; each row expects the
    // wording that names that kind of object.
    constexpr int procedure = 5;
    constexpr int function = 15;
    constexpr int packageBody = 19;
    const QString link = QStringLiteral("ORDINI.ID <- GEN_ORDINI");
    QTest::newRow("a function")
        << WithUser({QStringLiteral("NUOVO_NUMERO"), function})
        << QStringList{link, "GEN_ORDINI  : generatore usato anche nella funzione NUOVO_NUMERO"};
    QTest::newRow("a package")
        << WithUser({QStringLiteral("CONTABILITA"), packageBody})
        << QStringList{link, "GEN_ORDINI  : generatore usato anche nel package CONTABILITA"};
    QTest::newRow("a procedure")
        << WithUser({QStringLiteral("NUOVA_RIGA"), procedure})
        << QStringList{link, "GEN_ORDINI  : generatore usato anche nella procedura NUOVA_RIGA"};
    QTest::newRow("an inactive trigger")
        << WithUser({QStringLiteral("RIGHE_VECCHIO"), TriggerUser},
                    Trigger("RIGHE_VECCHIO", BeforeInsert, true,
                            "as begin new.id = gen_id(gen_ordini, 1); end"))
        << QStringList{link, "GEN_ORDINI RIGHE RIGHE_VECCHIO: generatore usato anche nel trigger "
                             "inattivo RIGHE_VECCHIO"};
    QTest::newRow("a trigger after an update")
        << WithUser({QStringLiteral("RIGHE_AU"), TriggerUser},
                    Trigger("RIGHE_AU", AfterUpdate, false,
                            "as begin insert into log values (gen_id(gen_ordini, 1)); end"))
        << QStringList{link, "GEN_ORDINI RIGHE RIGHE_AU: generatore usato anche nel trigger "
                             "RIGHE_AU, che non scatta prima di un inserimento"};
    // An after-update trigger that only reads the generator with increment 0 is not reported.
    QTest::newRow("a trigger after an update that only reads it")
        << WithUser({QStringLiteral("RIGHE_AU"), TriggerUser},
                    Trigger("RIGHE_AU", AfterUpdate, false,
                            "as begin new.ultimo = gen_id(gen_ordini, 0); end"))
        << QStringList{link};
    // A temporary table's trigger feeding its own key is not reported, while one that inserts the
    // value into another table is, as an assignment through an expression.
    QTest::newRow("a temporary table's trigger, for its own rows")
        << WithUser({QStringLiteral("RIGHE_TMP_BI"), TriggerUser},
                    Trigger("RIGHE_TMP_BI", BeforeInsert, false,
                            "as begin new.id = gen_id(gen_ordini, 1); end", true))
        << QStringList{link};
    QTest::newRow("a temporary table's trigger, into another table")
        << WithUser({QStringLiteral("RIGHE_TMP_BI"), TriggerUser},
                    Trigger("RIGHE_TMP_BI", BeforeInsert, false,
                            "as begin insert into log values (gen_id(gen_ordini, 1)); end", true))
        << QStringList{link, "GEN_ORDINI RIGHE RIGHE_TMP_BI: generatore assegnato tramite una "
                             "variabile o un'espressione"};
}

void TestLinkDiscovery::listsEveryOtherUse()
{
    QFETCH(TCatalogue, catalogue);
    QFETCH(QStringList, expected);

    QCOMPARE(Described(DiscoverLinks(catalogue)), expected);
}

// Builds no application object: these tests read only in-memory catalogues.
QTEST_APPLESS_MAIN(TestLinkDiscovery)
#include "tst_link_discovery.moc"
