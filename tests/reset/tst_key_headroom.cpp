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
};

namespace
{

// RDB$FIELDS' type, subtype, precision and scale of a column.
TLinkFacts Column(int fieldType, int subType = 0, int precision = 0, int scale = 0)
{
    TLinkFacts facts;
    facts.FieldType = fieldType;
    facts.FieldSubType = subType;
    facts.Precision = precision;
    facts.Scale = scale;
    return facts;
}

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

    QTest::newRow("smallint") << Column(7) << qint64{1000} << true << qint64{32767} << qint64{31767}
                              << false;
    QTest::newRow("integer near its end")
        << Column(8) << qint64{2147483600} << true << qint64{2147483647} << qint64{47} << true;
    QTest::newRow("integer just below the warning")
        << Column(8) << qint64{1717986917} << true << qint64{2147483647} << qint64{429496730}
        << false;
    QTest::newRow("integer at the warning") << Column(8) << qint64{1717986918} << true
                                            << qint64{2147483647} << qint64{429496729} << true;
    QTest::newRow("integer past its end, generator beyond it")
        << Column(8) << qint64{5000000000} << true << qint64{2147483647} << qint64{0} << true;
    QTest::newRow("integer, negative generator")
        << Column(8) << qint64{-20} << true << qint64{2147483647} << qint64{2147483647} << false;
    QTest::newRow("bigint") << Column(16) << qint64{1} << true << Int64Max << Int64Max - 1 << false;
    QTest::newRow("numeric(4,0) in a smallint")
        << Column(7, 1, 4) << qint64{9000} << true << qint64{9999} << qint64{999} << true;
    QTest::newRow("numeric(9,0) in an integer")
        << Column(8, 1, 9) << qint64{10} << true << qint64{999999999} << qint64{999999989} << false;
    QTest::newRow("decimal(18,0) in a bigint")
        << Column(16, 2, 18) << qint64{900000000000000000} << true << qint64{999999999999999999}
        << qint64{99999999999999999} << true;
    QTest::newRow("numeric(9,2): whole numbers below ten million")
        << Column(8, 1, 9, -2) << qint64{100} << true << qint64{9999999} << qint64{9999899}
        << false;
    QTest::newRow("int128 capped at the generator's range")
        << Column(26) << qint64{10} << true << Int64Max << Int64Max - 10 << false;
    QTest::newRow("numeric(38,10): whole numbers beyond the generator's range")
        << Column(26, 1, 38, -10) << qint64{1000000000} << true << Int64Max << Int64Max - 1000000000
        << false;
    QTest::newRow("numeric(38,20): whole numbers below 10^18")
        << Column(26, 1, 38, -20) << qint64{10} << true << qint64{999999999999999999}
        << qint64{999999999999999989} << false;
    QTest::newRow("numeric(38,0) capped at the generator's range")
        << Column(26, 1, 38) << Int64Max << true << Int64Max << qint64{0} << true;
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
    if (!known)
        return;
    QCOMPARE(headroom->Largest, largest);
    QCOMPARE(headroom->Remaining, remaining);
    QCOMPARE(headroom->Warns(), warns);
}

QTEST_GUILESS_MAIN(TestKeyHeadroom)
#include "tst_key_headroom.moc"
