/*
 * Checks how the largest value read from a key column becomes the value a generator is set to, or
 * why it cannot. A column value arrives as null, a scaled integer, a floating-point number with
 * its mantissa width, or text. The text is either a decimal from the server or a plain text
 * column. Each row gives such a value and the expected generator value or the expected error
 * message. Every row is converted against the link of target 4, so the messages name its table and
 * generator.
 */
#include "GeneratorTargets.h"
#include "KeyValue.h"
#include "ResetTestSupport.h"

#include <QTest>

#include <limits>

using TKind = TColumnValue::TKind;
Q_DECLARE_METATYPE(TColumnValue)

class TestKeyValue : public QObject
{
    Q_OBJECT

private slots:
    void maximumBecomesGeneratorValue_data();
    void maximumBecomesGeneratorValue();
};

namespace
{

// Builds a scaled integer. With a scale of 2, 350 stands for 3.5 and -1200 stands for -12.
TColumnValue Integer(qint64 integer, int scale = 0)
{
    TColumnValue value;
    value.Kind = TKind::Integer;
    value.Integer = integer;
    value.Scale = scale;
    return value;
}

// bits is the mantissa width: 53 for a double and 24 for a float. Above 2 to the power of bits,
// whole numbers can no longer be told apart exactly.
TColumnValue Floating(double floating, int bits = 53)
{
    TColumnValue value;
    value.Kind = TKind::Floating;
    value.Floating = floating;
    value.FloatingBits = bits;
    return value;
}

TColumnValue Text(TKind kind, const QString &text)
{
    TColumnValue value;
    value.Kind = kind;
    value.Text = text;
    return value;
}

// These helpers build the exact Italian message expected for each kind of failure.
QString NotWhole(const QString &value)
{
    return QStringLiteral("Il valore massimo di note.id_note non è un numero intero: ") + value;
}

QString OutOfRange(const QString &value)
{
    return QStringLiteral("Il valore massimo di note.id_note (%1) è fuori dall'intervallo dei "
                          "generatori, da -9223372036854775808 a 9223372036854775807: il "
                          "generatore cod_id_note non è stato modificato")
        .arg(value);
}

const QString TextKey = QStringLiteral(
    "La colonna note.id_note è di tipo testo: il suo valore massimo è l'ultimo testo in ordine "
    "alfabetico, non il numero più grande, e non può diventare il valore di un generatore. Il "
    "generatore cod_id_note non è stato modificato");

QString Inexact(const QString &value)
{
    return QStringLiteral("Il valore massimo di note.id_note (%1) è un numero a virgola mobile "
                          "troppo grande per essere letto in modo esatto: il generatore "
                          "cod_id_note non è stato modificato")
        .arg(value);
}

} // namespace

// Every case reads the maximum of target 4, whose names stand apart.
void TestKeyValue::maximumBecomesGeneratorValue_data()
{
    QTest::addColumn<TColumnValue>("maximum");
    QTest::addColumn<qint64>("expectedValue");
    QTest::addColumn<QString>("expectedError");

    const qint64 largest = std::numeric_limits<qint64>::max();
    const qint64 smallest = std::numeric_limits<qint64>::min();
    // The value expected when conversion fails, because the test starts from 0 and the failed call
    // leaves it there.
    const qint64 none = 0;

    // A null maximum, as from an empty table, becomes generator value 0 with no error.
    QTest::newRow("null of an empty table") << TColumnValue() << qint64(0) << QString();
    QTest::newRow("integer") << Integer(417) << qint64(417) << QString();
    QTest::newRow("negative") << Integer(-5) << qint64(-5) << QString();
    QTest::newRow("bigint extremes") << Integer(largest) << largest << QString();
    QTest::newRow("bigint smallest") << Integer(smallest) << smallest << QString();
    // 900719925474099500 with scale 2 is 9007199254740995 exactly. The conversion must stay in
    // integers, because a double would round this value.
    QTest::newRow("whole numeric(18,2) above 2^53, which a double would round")
        << Integer(900719925474099500, 2) << qint64(9007199254740995) << QString();
    QTest::newRow("whole negative numeric") << Integer(-1200, 2) << qint64(-12) << QString();
    // Int64Max with scale 2 is 92233720368547758.07. The fraction makes it fail as not whole, not
    // as out of range.
    QTest::newRow("largest numeric(18,2)")
        << Integer(largest, 2) << none << NotWhole("92233720368547758.07");
    QTest::newRow("fraction") << Integer(350, 2) << none << NotWhole("3.5");
    QTest::newRow("negative fraction below 1") << Integer(-5, 2) << none << NotWhole("-0.05");
    // Int64Min with scale 18 leaves every digit after the point, so the message shows a leading -9
    // followed by the other 18 digits.
    QTest::newRow("all digits after the point")
        << Integer(smallest, 18) << none << NotWhole("-9.223372036854775808");
    QTest::newRow("whole double") << Floating(1234.0) << qint64(1234) << QString();
    QTest::newRow("negative whole double") << Floating(-2.0) << qint64(-2) << QString();
    // The largest whole double below 2^53 can still be read exactly, so it converts.
    QTest::newRow("double just below 2^53")
        << Floating(9007199254740991.0) << qint64(9007199254740991) << QString();
    // At 2^53 the next integer rounds back to the same double, so the value cannot be taken as
    // exact and is refused.
    QTest::newRow("double at 2^53")
        << Floating(9007199254740992.0) << none << Inexact("9007199254740992");
    QTest::newRow("negative double at 2^53")
        << Floating(-9007199254740992.0) << none << Inexact("-9007199254740992");
    // For a float the same limit lies at 2^24.
    QTest::newRow("float at 2^24") << Floating(16777216.0, 24) << none << Inexact("16777216");
    QTest::newRow("whole float below 2^24")
        << Floating(16777215.0, 24) << qint64(16777215) << QString();
    QTest::newRow("double fraction") << Floating(3.5) << none << NotWhole("3.5");
    // NaN and infinity are reported as not whole numbers, using their printed text.
    QTest::newRow("not a number") << Floating(std::numeric_limits<double>::quiet_NaN()) << none
                                  << NotWhole("nan");
    QTest::newRow("infinity") << Floating(std::numeric_limits<double>::infinity()) << none
                              << NotWhole("inf");
    // A text column is refused even when its content looks like a number, because its maximum
    // comes from text ordering.
    QTest::newRow("text that looks like a number") << Text(TKind::Text, "12") << none << TextKey;
    // INT128, DECFLOAT and NUMERIC(38) arrive as the server's decimal text.
    QTest::newRow("int128 above 2^53")
        << Text(TKind::Decimal, "9007199254740995") << qint64(9007199254740995) << QString();
    QTest::newRow("int128 at the largest generator value")
        << Text(TKind::Decimal, "9223372036854775807") << std::numeric_limits<qint64>::max()
        << QString();
    // One above Int64Max is out of the generator's range, and the message repeats the text as it
    // was given.
    QTest::newRow("int128 one above it")
        << Text(TKind::Decimal, "9223372036854775808") << none << OutOfRange("9223372036854775808");
    QTest::newRow("int128 at the smallest generator value")
        << Text(TKind::Decimal, "-9223372036854775808") << std::numeric_limits<qint64>::min()
        << QString();
    QTest::newRow("int128 one below it") << Text(TKind::Decimal, "-9223372036854775809") << none
                                         << OutOfRange("-9223372036854775809");
    QTest::newRow("int128 far above")
        << Text(TKind::Decimal, "170141183460469231731687303715884105727") << none
        << OutOfRange("170141183460469231731687303715884105727");
    QTest::newRow("numeric(38,2) whole")
        << Text(TKind::Decimal, "12345678901234567.00") << qint64(12345678901234567) << QString();
    QTest::newRow("numeric(38,2) fraction")
        << Text(TKind::Decimal, "3.50") << none << NotWhole("3.50");
    // 1.2345E+18 becomes 1234500000000000000.
    QTest::newRow("decfloat with an exponent")
        << Text(TKind::Decimal, "1.2345E+18") << qint64(1234500000000000000) << QString();
    QTest::newRow("decfloat with a negative exponent, whole")
        << Text(TKind::Decimal, "12300E-2") << qint64(123) << QString();
    // 1234E-2 is 12.34, so it is not whole. The message keeps the text as it was given.
    QTest::newRow("decfloat fraction by its exponent")
        << Text(TKind::Decimal, "1234E-2") << none << NotWhole("1234E-2");
    // An exponent this large is reported as out of range, not as a conversion failure.
    QTest::newRow("decfloat exponent beyond any generator")
        << Text(TKind::Decimal, "1E+6144") << none << OutOfRange("1E+6144");
    QTest::newRow("decfloat zero with an exponent")
        << Text(TKind::Decimal, "0E+3") << qint64(0) << QString();
    QTest::newRow("decfloat zero written with a fraction")
        << Text(TKind::Decimal, "0E-7") << qint64(0) << QString();
    // A signed zero with a point and an exponent still becomes 0.
    QTest::newRow("decfloat zero with a point and a negative exponent")
        << Text(TKind::Decimal, "-0.00E-2") << qint64(0) << QString();
    QTest::newRow("decfloat infinity")
        << Text(TKind::Decimal, "-Infinity") << none << NotWhole("-Infinity");
    QTest::newRow("decfloat not a number")
        << Text(TKind::Decimal, "NaN") << none << NotWhole("NaN");
    // Any other type, such as a timestamp, is reported as not a whole number.
    QTest::newRow("another type") << Text(TKind::Other, "TIMESTAMP") << none
                                  << NotWhole("TIMESTAMP");
}

void TestKeyValue::maximumBecomesGeneratorValue()
{
    QFETCH(TColumnValue, maximum);
    QFETCH(qint64, expectedValue);
    QFETCH(QString, expectedError);

    // Starts at 0, so a failed conversion shows up as 0, which matches the expected value in the
    // error rows.
    qint64 value = 0;
    QCOMPARE(ErrorOf([&] { value = GeneratorValueOf(maximum, GeneratorTargets[4].Link); }),
             expectedError);
    QCOMPARE(value, expectedValue);
}

QTEST_GUILESS_MAIN(TestKeyValue)
#include "tst_key_value.moc"
