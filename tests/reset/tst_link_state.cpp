/*
 * Checks how the link state is judged when a generator's increment is unknown. One pair of
 * data-driven cases maps an ODS major version to whether the catalogue keeps increments. The other
 * fills a TLinkState with a value, an optional increment and a fixed maximum, then compares
 * Status() and ZeroIncrement() with the expected values.
 */
#include "Attachment.h"
#include "GeneratorRead.h"

#include <QTest>

#include <optional>

// These declarations let QTest data columns and QFETCH carry the optional types.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<TGeneratorStatus>)

// What the check makes of a database whose catalogue predates Firebird 3,
// where generators keep no increment: no such server can be had here.
class TestLinkState : public QObject
{
    Q_OBJECT

private slots:
    void incrementsKeptFromFirebird3On_data();
    void incrementsKeptFromFirebird3On();
    void statusWithUnknownIncrement_data();
    void statusWithUnknownIncrement();
};

void TestLinkState::incrementsKeptFromFirebird3On_data()
{
    QTest::addColumn<unsigned>("odsMajor");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Firebird 2.5") << 11U << false;
    QTest::newRow("Firebird 3") << 12U << true;
    QTest::newRow("Firebird 4 and 5") << 13U << true;
}

void TestLinkState::incrementsKeptFromFirebird3On()
{
    QFETCH(unsigned, odsMajor);
    QFETCH(bool, kept);
    // The first field stays fixed at 3, so only the ODS major changes between rows: 11 gives
    // false, 12 and 13 give true.
    QCOMPARE(HasFirebird3Catalogue(TDatabaseVersion{3, odsMajor}), kept);
}

// An unknown increment is judged as increment 1, which NEXT VALUE FOR uses
// there, and gives no warning.
void TestLinkState::statusWithUnknownIncrement_data()
{
    QTest::addColumn<std::optional<qint64>>("increment");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<std::optional<TGeneratorStatus>>("status");
    QTest::addColumn<bool>("zeroIncrement");
    // A default-constructed optional is the unknown increment.
    const std::optional<qint64> unknown;
    QTest::newRow("unknown, behind")
        << unknown << qint64(5) << std::optional(TGeneratorStatus::Behind) << false;
    QTest::newRow("unknown, aligned")
        << unknown << qint64(7) << std::optional(TGeneratorStatus::Aligned) << false;
    QTest::newRow("unknown, ahead")
        << unknown << qint64(9) << std::optional(TGeneratorStatus::Ahead) << false;
    QTest::newRow("zero, aligned") << std::optional<qint64>(0) << qint64(7)
                                   << std::optional(TGeneratorStatus::Aligned) << true;
}

void TestLinkState::statusWithUnknownIncrement()
{
    QFETCH(std::optional<qint64>, increment);
    QFETCH(qint64, value);
    QFETCH(std::optional<TGeneratorStatus>, status);
    QFETCH(bool, zeroIncrement);
    TLinkState state;
    state.Value = value;
    state.Increment = increment;
    // With the maximum fixed at 7 and the increment taken as 1, the value 5 is Behind, 7 is
    // Aligned and 9 is Ahead. A known zero increment at 7 is also Aligned, and only that row
    // reports ZeroIncrement.
    state.Maximum = 7;
    QCOMPARE(state.Status(), status);
    QCOMPARE(state.ZeroIncrement(), zeroIncrement);
}

QTEST_GUILESS_MAIN(TestLinkState)
#include "tst_link_state.moc"
