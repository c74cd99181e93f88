/*
 * Checks how PlanLinks decides, for each discovered generator-to-column link, whether a reset may
 * move its generator or must hold it back, and how TFoundLinks groups the links left to reset.
 * Each case builds TDiscoveredLink values with TriggerLink, passes them with any undetermined uses
 * to PlanLinks, and reads back the planned hold, whether it counts as a fault, the message and
 * PositionKnown. Holds spread by generator: one held link holds every other link of its generator,
 * and GeneratorGroups leaves held links out.
 */
#include "LinkPlan.h"

#include <QTest>

// What a reset of discovered links may do with each: held back where no value
// of the generator helps the inserts, or where its other uses are unknown.
class TestLinkPlan : public QObject
{
    Q_OBJECT

private slots:
    // Data-driven pair: each row of holds_data plans one link on its own and checks the single
    // planned result.
    void holds_data();
    void holds();
    void sharedGenerator();
    void holdOfOneLinkHoldsItsGenerator();
};

namespace
{

// Builds a trigger-fed link whose column is always ID and whose trigger is named after the table
// plus "_BI"; only the table, generator and known increment vary between cases.
TDiscoveredLink TriggerLink(const QString &table, const QString &generator,
                            std::optional<qint64> increment)
{
    TDiscoveredLink discovered;
    // The fields go in order: table, column, generator, source, trigger name.
    discovered.Link = {table, QStringLiteral("ID"), generator, TLinkSource::Trigger,
                       table + QStringLiteral("_BI")};
    // std::nullopt stands for an increment that discovery could not read.
    discovered.Facts.Increment = increment;
    return discovered;
}

} // namespace

void TestLinkPlan::holds_data()
{
    QTest::addColumn<TDiscoveredLink>("link");
    QTest::addColumn<QList<TUndeterminedLink>>("undetermined");
    QTest::addColumn<int>("hold");
    QTest::addColumn<bool>("fault");
    QTest::addColumn<QStringList>("messageParts");

    // Reused below as the link that must not be held unless something outside it forces a hold.
    const TDiscoveredLink plain = TriggerLink(QStringLiteral("ORDINI"), QStringLiteral("G"), 1);
    QTest::newRow("increment 1") << plain << QList<TUndeterminedLink>{} << int(TLinkHold::None)
                                 << false << QStringList();
    // An unread increment is not taken as a reason to hold: no hold and no message.
    QTest::newRow("unknown increment, before Firebird 3")
        << TriggerLink(QStringLiteral("ORDINI"), QStringLiteral("G"), std::nullopt)
        << QList<TUndeterminedLink>{} << int(TLinkHold::None) << false << QStringList();
    // Zero and negative increments are faults, and the message suggests the ALTER SEQUENCE that
    // sets the increment to 1, with the generator name in double quotes even when it needs none.
    QTest::newRow("increment 0")
        << TriggerLink(QStringLiteral("Ordini"), QStringLiteral("Gen ordini"), 0)
        << QList<TUndeterminedLink>{} << int(TLinkHold::ZeroIncrement) << true
        << QStringList{QStringLiteral("stesso numero"),
                       QStringLiteral(R"(ALTER SEQUENCE "Gen ordini" INCREMENT BY 1)")};
    QTest::newRow("negative increment")
        << TriggerLink(QStringLiteral("RESI"), QStringLiteral("SEQ_RESI"), -1)
        << QList<TUndeterminedLink>{} << int(TLinkHold::NegativeIncrement) << true
        << QStringList{QStringLiteral("incremento -1"),
                       QStringLiteral(R"(ALTER SEQUENCE "SEQ_RESI" INCREMENT BY 1)")};
    // Another trigger using the same generator G without a known column holds this link, though
    // not as a fault, and the message names G.
    QTest::newRow("generator also used where its column is unknown")
        << plain
        << QList<TUndeterminedLink>{{QStringLiteral("G"), QStringLiteral("ALTRA"),
                                     QStringLiteral("ALTRA_BI"), QStringLiteral("motivo")}}
        << int(TLinkHold::UndeterminedUse) << false << QStringList{QStringLiteral("G")};
    // An undetermined use of a different generator, even with empty table and trigger, leaves this
    // link alone.
    QTest::newRow("another generator undetermined")
        << plain
        << QList<TUndeterminedLink>{{QStringLiteral("H"), {}, {}, QStringLiteral("motivo")}}
        << int(TLinkHold::None) << false << QStringList();
    // The same link turned into an identity column with no trigger, which is not held.
    TDiscoveredLink identity = plain;
    identity.Link.Source = TLinkSource::IdentityColumn;
    identity.Link.TriggerName.clear();
    // Its generator moves through the table's own RESTART WITH.
    QTest::newRow("identity column")
        << identity << QList<TUndeterminedLink>{} << int(TLinkHold::None) << false << QStringList();
}

void TestLinkPlan::holds()
{
    QFETCH(TDiscoveredLink, link);
    QFETCH(QList<TUndeterminedLink>, undetermined);
    QFETCH(int, hold);
    QFETCH(bool, fault);
    QFETCH(QStringList, messageParts);

    // Every PlanLinks call in this file passes 3 as its second argument; the discovery is the one
    // link plus the row's undetermined uses.
    const QList<TPlannedLink> planned = PlanLinks({{link}, undetermined}, 3);
    QCOMPARE(planned.size(), 1);
    QCOMPARE(int(planned[0].Hold), hold);
    QCOMPARE(planned[0].Fault(), fault);
    // A message is expected exactly when the row names parts it must contain.
    QCOMPARE(planned[0].HoldMessage.isEmpty(), messageParts.isEmpty());
    for (const QString &part : messageParts)
        QVERIFY2(planned[0].HoldMessage.contains(part), qPrintable(planned[0].HoldMessage));
}

// The links of a shared generator are reset together, wherever discovery
// lists them; held links are not reset at all.
void TestLinkPlan::sharedGenerator()
{
    // COMUNE feeds the links at 0, 3 and 4, G only 1, and R at 2 has increment -1, so it is held.
    const TDiscovery discovery{
        {TriggerLink(QStringLiteral("CITTA"), QStringLiteral("COMUNE"), 1),
         TriggerLink(QStringLiteral("ORDINI"), QStringLiteral("G"), 1),
         TriggerLink(QStringLiteral("RESI"), QStringLiteral("R"), -1),
         TriggerLink(QStringLiteral("PROVINCE"), QStringLiteral("COMUNE"), 1),
         TriggerLink(QStringLiteral("REGIONI"), QStringLiteral("COMUNE"), 1)},
        {}};
    const TFoundLinks found{PlanLinks(discovery, 3), {}};
    // Groups list indexes into the planned links: {0, 3, 4} for COMUNE and {1} for G, while the
    // held index 2 is in none.
    QCOMPARE(found.GeneratorGroups(), (QList<QList<qsizetype>>{{0, 3, 4}, {1}}));
}

// Moving a generator for one of its links moves it for all: a link held for
// its own column, whose keys run downwards or come from two generators,
// holds the generator's other links too, and only those.
void TestLinkPlan::holdOfOneLinkHoldsItsGenerator()
{
    // The increment is 1, but the step the trigger writes is -1, so this link is held as
    // DownwardStep on account of its step alone.
    TDiscoveredLink downward = TriggerLink(QStringLiteral("RESI"), QStringLiteral("G"), 1);
    downward.Step = {TGeneratorStep::TKind::Literal, -1};
    // ORDINI.ID is also fed by K at index 2, so the column takes keys from two generators and K's
    // and H's links are held as SharedColumn.
    TDiscoveredLink otherSite = TriggerLink(QStringLiteral("ORDINI"), QStringLiteral("H"), 1);
    const TDiscovery discovery{
        {TriggerLink(QStringLiteral("CITTA"), QStringLiteral("G"), 1), downward,
         TriggerLink(QStringLiteral("ORDINI"), QStringLiteral("K"), 1), otherSite,
         TriggerLink(QStringLiteral("PROVINCE"), QStringLiteral("H"), 1),
         TriggerLink(QStringLiteral("REGIONI"), QStringLiteral("L"), 1)},
        {}};
    const QList<TPlannedLink> planned = PlanLinks(discovery, 3);
    QList<int> heldAs;
    QList<bool> positionKnown;
    for (const TPlannedLink &link : planned) {
        heldAs << int(link.Hold);
        positionKnown << link.PositionKnown;
    }
    QCOMPARE(heldAs, (QList<int>{int(TLinkHold::DownwardStep), int(TLinkHold::DownwardStep),
                                 int(TLinkHold::SharedColumn), int(TLinkHold::SharedColumn),
                                 int(TLinkHold::SharedColumn), int(TLinkHold::None)}));
    // PositionKnown is false only for the links held for their own column (1, 2, 3), and true for
    // those held through their generator (0, 4) and for the free link 5.
    QCOMPARE(positionKnown, (QList<bool>{true, false, false, false, true, true}));
    // A link held through its generator explains the cause: CITTA names the GEN_ID(G, -1) of its
    // sibling, PROVINCE the shared ORDINI.ID.
    QVERIFY2(planned[0].HoldMessage.contains(QStringLiteral("GEN_ID(G, -1)")),
             qPrintable(planned[0].HoldMessage));
    QVERIFY2(planned[4].HoldMessage.contains(QStringLiteral("ORDINI.ID")),
             qPrintable(planned[4].HoldMessage));
    // Only REGIONI, whose generator L touches no held link, is left to reset.
    QCOMPARE(TFoundLinks({planned, {}}).GeneratorGroups(), (QList<QList<qsizetype>>{{5}}));
}

// Runs the tests with a console-only application object.
QTEST_GUILESS_MAIN(TestLinkPlan)
#include "tst_link_plan.moc"
