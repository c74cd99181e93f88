/*
 * Checks how much room is left in a key column above the current generator value, and whether the
 * next step of the generator still fits in that column. The column is described by its type,
 * subtype, precision and scale. KeyHeadroom gives the largest key the column can hold, the keys
 * still left and whether to warn, or no answer for types without an integer limit. NextKeyFits
 * decides whether moving a given number of steps from a value stays within the column's range.
 */
#include "KeyHeadroom.h"

#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(TLinkFacts)

class TestKeyHeadroom : public QObject
{
    Q_OBJECT

private slots:
    void headroomOfKeyType_data();
    void headroomOfKeyType();
    void nextKeyFits_data();
    void nextKeyFits();
};

namespace
{

// RDB$FIELDS' type, subtype, precision and scale of a column.
TLinkFacts Column(int fieldType, int subType = 0, int precision = 0, int scale = 0)
{
    // The other TLinkFacts fields keep their defaults, so only the type description takes part.
    TLinkFacts facts;
    facts.FieldType = fieldType;
    facts.FieldSubType = subType;
    facts.Precision = precision;
    facts.Scale = scale;
    return facts;
}

// The largest value a generator can hold, used for bigint and for columns capped at it.
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

} // namespace

void TestKeyHeadroom::headroomOfKeyType_data()
{
    QTest::addColumn<TLinkFacts>("column");
    QTest::addColumn<qint64>("current");
    QTest::addColumn<bool>("known");
    QTest::addColumn<qint64>("largest");
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<bool>("warns");

    // Largest minus current: 32767 - 1000 = 31767.
    QTest::newRow("smallint") << Column(7) << qint64{1000} << true << qint64{32767} << qint64{31767}
                              << false;
    QTest::newRow("integer near its end")
        << Column(8) << qint64{2147483600} << true << qint64{2147483647} << qint64{47} << true;
    // 2147483647 - 1717986917 = 429496730 leaves no warning, while one more key, with 429496729
    // left, warns in the next row. The warning line lies between those two counts.
    QTest::newRow("integer just below the warning")
        << Column(8) << qint64{1717986917} << true << qint64{2147483647} << qint64{429496730}
        << false;
    QTest::newRow("integer at the warning") << Column(8) << qint64{1717986918} << true
                                            << qint64{2147483647} << qint64{429496729} << true;
    // A generator beyond the column's end gives a remaining count of 0, never a negative one.
    QTest::newRow("integer past its end, generator beyond it")
        << Column(8) << qint64{5000000000} << true << qint64{2147483647} << qint64{0} << true;
    // A negative generator does not add room: the remaining count is capped at the largest value.
    QTest::newRow("integer, negative generator")
        << Column(8) << qint64{-20} << true << qint64{2147483647} << qint64{2147483647} << false;
    QTest::newRow("bigint") << Column(16) << qint64{1} << true << Int64Max << Int64Max - 1 << false;
    // The storage's limit, not the declared digits: Firebird takes 10000
    // into a NUMERIC(4,0), which it stores as a SMALLINT.
    QTest::newRow("numeric(4,0) in a smallint")
        << Column(7, 1, 4) << qint64{9999} << true << qint64{32767} << qint64{22768} << false;
    QTest::newRow("numeric(9,0) in an integer")
        << Column(8, 1, 9) << qint64{1000000000} << true << qint64{2147483647} << qint64{1147483647}
        << false;
    QTest::newRow("decimal(18,0) in a bigint")
        << Column(16, 2, 18) << qint64{900000000000000000} << true << Int64Max
        << Int64Max - 900000000000000000 << false;
    // With scale -2 the whole numbers end at 2147483647 / 100 = 21474836, so the remaining count
    // is 21474836 - 100 = 21474736.
    QTest::newRow("numeric(9,2): whole numbers of an integer's hundredths")
        << Column(8, 1, 9, -2) << qint64{100} << true << qint64{21474836} << qint64{21474736}
        << false;
    // With scale -18, Int64Max / 10^18 leaves only the whole numbers 0 to 9.
    QTest::newRow("numeric(18,18): below one")
        << Column(16, 1, 18, -18) << qint64{0} << true << qint64{9} << qint64{9} << false;
    // The row name says an INT128 is larger than a generator, so the largest value is capped at
    // Int64Max.
    QTest::newRow("int128 capped at the generator's range")
        << Column(26) << qint64{10} << true << Int64Max << Int64Max - 10 << false;
    QTest::newRow("numeric(38,10): whole numbers beyond the generator's range")
        << Column(26, 1, 38, -10) << qint64{1000000000} << true << Int64Max << Int64Max - 1000000000
        << false;
    // The INT128 limit divided by 10^20 gives 1701411834604692317, which a generator can hold.
    QTest::newRow("numeric(38,20): an int128's whole numbers at 20 digits")
        << Column(26, 1, 38, -20) << qint64{10} << true << qint64{1701411834604692317}
        << qint64{1701411834604692307} << false;
    QTest::newRow("numeric(38,0) capped at the generator's range")
        << Column(26, 1, 38) << Int64Max << true << Int64Max << qint64{0} << true;
    // Types without an integer limit return no answer at all, so the limit and warning fields are
    // not compared.
    QTest::newRow("double precision")
        << Column(27) << qint64{10} << false << qint64{0} << qint64{0} << false;
    QTest::newRow("varchar") << Column(37) << qint64{10} << false << qint64{0} << qint64{0}
                             << false;
}

void TestKeyHeadroom::headroomOfKeyType()
{
    QFETCH(TLinkFacts, column);
    QFETCH(qint64, current);
    QFETCH(bool, known);
    QFETCH(qint64, largest);
    QFETCH(qint64, remaining);
    QFETCH(bool, warns);

    const std::optional<TKeyHeadroom> headroom = KeyHeadroom(column, current);
    QCOMPARE(headroom.has_value(), known);
    // The largest value and the remaining count are read only when a value came back.
    if (!known)
        return;
    QCOMPARE(headroom->Largest, largest);
    QCOMPARE(headroom->Remaining, remaining);
    QCOMPARE(headroom->Warns(), warns);
}

void TestKeyHeadroom::nextKeyFits_data()
{
    QTest::addColumn<TLinkFacts>("column");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<bool>("fits");

    QTest::newRow("integer, below its limit")
        << Column(8) << qint64{2147483646} << qint64{1} << true;
    // From 2147483647 a step of 1 would reach 2147483648, which is past the INTEGER limit.
    QTest::newRow("integer, at its limit: a sentinel row")
        << Column(8) << qint64{2147483647} << qint64{1} << false;
    // 2147483640 + 10 = 2147483650 lies past the INTEGER limit.
    QTest::newRow("integer, a step of ten past it")
        << Column(8) << qint64{2147483640} << qint64{10} << false;
    // Negative steps are checked against the lower limit, -2147483648.
    QTest::newRow("integer, downwards at its lower limit")
        << Column(8) << qint64{-2147483648} << qint64{-1} << false;
    QTest::newRow("integer, downwards above it")
        << Column(8) << qint64{-2147483647} << qint64{-1} << true;
    QTest::newRow("smallint past its limit") << Column(7) << qint64{40000} << qint64{1} << false;
    // As with headroom, the storage limit counts here and not the declared digits, so 10000 fits.
    QTest::newRow("numeric(4,0) past its digits, inside its smallint")
        << Column(7, 1, 4) << qint64{9999} << qint64{1} << true;
    QTest::newRow("bigint at a generator's limit") << Column(16) << Int64Max << qint64{1} << false;
    // A step of 0 gives the same value again, which already fits.
    QTest::newRow("a step of 0 at the limit")
        << Column(8) << qint64{2147483647} << qint64{0} << true;
    // A type without an integer limit always fits, even at Int64Max.
    QTest::newRow("double precision has no integer limit")
        << Column(27) << Int64Max << qint64{1} << true;
}

void TestKeyHeadroom::nextKeyFits()
{
    QFETCH(TLinkFacts, column);
    QFETCH(qint64, from);
    QFETCH(qint64, step);
    QFETCH(bool, fits);

    QCOMPARE(NextKeyFits(column, from, step), fits);
}

QTEST_GUILESS_MAIN(TestKeyHeadroom)
#include "tst_key_headroom.moc"
