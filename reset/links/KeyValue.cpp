#include "KeyValue.h"

#include "Error.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

qint64 PowerOfTen(int exponent)
{
    qint64 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

namespace
{

// The decimal as the database holds it, without the zeros that end its
// fraction: 3.50 reads 3.5.
QString DecimalText(qint64 integer, int scale)
{
    if (scale == 0)
        return QString::number(integer);
    const qint64 unit = PowerOfTen(scale);
    QString fraction =
        QStringLiteral("%1").arg(std::abs(integer % unit), scale, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    const QString sign = integer < 0 && integer / unit == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(integer / unit) +
           (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

TError NotWhole(const TGeneratorLink &link, const QString &value)
{
    return TError(QStringLiteral("Il valore massimo di %1.%2 non è un numero intero: %3")
                      .arg(link.TableName, link.KeyColumn, value));
}

qint64 WholeOfScaled(const TColumnValue &maximum, const TGeneratorLink &link)
{
    // Firebird's numerics have at most 18 digits, all of them may follow the point.
    if (maximum.Scale > 18)
        throw NotWhole(link, QStringLiteral("%1e-%2").arg(maximum.Integer).arg(maximum.Scale));
    const qint64 unit = PowerOfTen(maximum.Scale);
    if (maximum.Integer % unit != 0)
        throw NotWhole(link, DecimalText(maximum.Integer, maximum.Scale));
    return maximum.Integer / unit;
}

// A key stored as a floating-point number is exact only while it fits the
// type's binary digits: above that, neighbouring keys were rounded to one
// stored value, and the largest key may be larger than what is read.
qint64 WholeOfFloating(const TColumnValue &maximum, const TGeneratorLink &link)
{
    const QString text = QString::number(maximum.Floating, 'g', QLocale::FloatingPointShortest);
    if (!std::isfinite(maximum.Floating) || std::trunc(maximum.Floating) != maximum.Floating)
        throw NotWhole(link, text);
    if (std::fabs(maximum.Floating) >= std::ldexp(1.0, maximum.FloatingBits))
        throw TError(QStringLiteral("Il valore massimo di %1.%2 (%3) è un numero a virgola mobile "
                                    "troppo grande per essere letto in modo esatto: il generatore "
                                    "%4 non è stato modificato")
                         .arg(link.TableName, link.KeyColumn, text, link.GeneratorName));
    return static_cast<qint64>(maximum.Floating);
}

TError OutOfRange(const TGeneratorLink &link, const QString &value)
{
    return TError(QStringLiteral("Il valore massimo di %1.%2 (%3) è fuori dall'intervallo dei "
                                 "generatori, da %4 a %5: il generatore %6 non è stato modificato")
                      .arg(link.TableName, link.KeyColumn, value)
                      .arg(std::numeric_limits<qint64>::min())
                      .arg(std::numeric_limits<qint64>::max())
                      .arg(link.GeneratorName));
}

// A decimal as the server writes INT128 and DECFLOAT values: a sign, digits,
// perhaps a point and more digits, perhaps an exponent ("1.5E+20"). Taken
// exactly, digit by digit: no floating-point number could hold them all.
qint64 WholeOfDecimal(const QString &text, const TGeneratorLink &link)
{
    static const QRegularExpression form(
        QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[Ee]([+-]?[0-9]{1,6}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch() || match.captured(2).size() + match.captured(3).size() == 0)
        throw NotWhole(link, text); // Infinity, NaN
    QString digits = match.captured(2) + match.captured(3);
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Zero, whatever its exponent: DECFLOAT keeps the zeros written after the point.
    if (digits.isEmpty())
        return 0;
    int exponent = match.captured(4).toInt() - static_cast<int>(match.captured(3).size());
    for (; exponent < 0; ++exponent) {
        if (!digits.endsWith(QLatin1Char('0')))
            throw NotWhole(link, text);
        digits.chop(1);
    }
    // Nineteen digits at most fit; the exponent's zeros come on top.
    if (digits.size() + exponent > 19)
        throw OutOfRange(link, text);
    digits += QString(exponent, QLatin1Char('0'));
    const bool negative = match.captured(1) == QLatin1String("-");
    const QString limit =
        negative ? QStringLiteral("9223372036854775808") : QStringLiteral("9223372036854775807");
    if (digits.size() == limit.size() && digits > limit)
        throw OutOfRange(link, text);
    bool converted = false;
    const qint64 value = (negative ? QLatin1Char('-') + digits : digits).toLongLong(&converted);
    if (!converted)
        throw OutOfRange(link, text);
    return value;
}

// MAX of a text column is the last text in collation order, not the largest
// number: of '123' and '99' it is '99'.
TError TextKey(const TGeneratorLink &link)
{
    return TError(
        QStringLiteral("La colonna %1.%2 è di tipo testo: il suo valore massimo è l'ultimo "
                       "testo in ordine alfabetico, non il numero più grande, e non può "
                       "diventare il valore di un generatore. Il generatore %3 non è "
                       "stato modificato")
            .arg(link.TableName, link.KeyColumn, link.GeneratorName));
}

} // namespace

qint64 GeneratorValueOf(const TColumnValue &maximum, const TGeneratorLink &link)
{
    switch (maximum.Kind) {
    case TColumnValue::TKind::Null:
        return 0;
    case TColumnValue::TKind::Integer:
        return WholeOfScaled(maximum, link);
    case TColumnValue::TKind::Floating:
        return WholeOfFloating(maximum, link);
    case TColumnValue::TKind::Decimal:
        return WholeOfDecimal(maximum.Text, link);
    case TColumnValue::TKind::Text:
        throw TextKey(link);
    case TColumnValue::TKind::Other:
        break;
    }
    throw NotWhole(link, maximum.Text);
}
