#include "KeyValue.h"

#include <QTest>

#include <limits>

using TMaybeValue = std::optional<qint64>;
Q_DECLARE_METATYPE(TMaybeValue)

class TestKeyValue : public QObject
{
    Q_OBJECT

private slots:
    void maximumBecomesGeneratorValue_data();
    void maximumBecomesGeneratorValue();
};

void TestKeyValue::maximumBecomesGeneratorValue_data()
{
    QTest::addColumn<QVariant>("maximum");
    QTest::addColumn<TMaybeValue>("expected");

    const qint64 largest = std::numeric_limits<qint64>::max();
    const qint64 smallest = std::numeric_limits<qint64>::min();
    const TMaybeValue none;

    QTest::newRow("null of an empty table")
        << QVariant(QMetaType(QMetaType::Int)) << TMaybeValue(0);
    QTest::newRow("null bigint") << QVariant(QMetaType(QMetaType::LongLong)) << TMaybeValue(0);
    QTest::newRow("integer") << QVariant(417) << TMaybeValue(417);
    QTest::newRow("negative") << QVariant(-5) << TMaybeValue(-5);
    QTest::newRow("bigint above 2^31") << QVariant(qint64(5000000000)) << TMaybeValue(5000000000);
    QTest::newRow("bigint extremes") << QVariant(largest) << TMaybeValue(largest);
    QTest::newRow("bigint smallest") << QVariant(smallest) << TMaybeValue(smallest);
    QTest::newRow("whole double") << QVariant(1234.0) << TMaybeValue(1234);
    QTest::newRow("negative whole double") << QVariant(-2.0) << TMaybeValue(-2);
    QTest::newRow("fraction") << QVariant(3.5) << none;
    QTest::newRow("double beyond 64 bits") << QVariant(1e19) << none;
    QTest::newRow("double at 2^63") << QVariant(9223372036854775808.0) << none;
    QTest::newRow("double at -2^63") << QVariant(-9223372036854775808.0) << TMaybeValue(smallest);
    QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << none;
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << none;
    QTest::newRow("text that looks like a number") << QVariant(QStringLiteral("12")) << none;
}

void TestKeyValue::maximumBecomesGeneratorValue()
{
    QFETCH(QVariant, maximum);
    QFETCH(TMaybeValue, expected);

    QCOMPARE(GeneratorValueOf(maximum), expected);
}

QTEST_GUILESS_MAIN(TestKeyValue)
#include "tst_key_value.moc"
