#include "KeyValue.h"

#include "Error.h"

#include <QLocale>

#include <cmath>

namespace
{

qint64 PowerOfTen(int exponent)
{
    qint64 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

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

TError NotWhole(const TGeneratorTarget &target, const QString &value)
{
    return TError(QStringLiteral("Il valore massimo di %1.%2 non è un numero intero: %3")
                      .arg(target.TableName, target.KeyColumn, value));
}

qint64 WholeOfScaled(const TColumnValue &maximum, const TGeneratorTarget &target)
{
    // Firebird's numerics have at most 18 digits, all of them may follow the point.
    if (maximum.Scale > 18)
        throw NotWhole(target, QStringLiteral("%1e-%2").arg(maximum.Integer).arg(maximum.Scale));
    const qint64 unit = PowerOfTen(maximum.Scale);
    if (maximum.Integer % unit != 0)
        throw NotWhole(target, DecimalText(maximum.Integer, maximum.Scale));
    return maximum.Integer / unit;
}

// A key stored as a floating-point number is exact only while it fits the
// type's binary digits: above that, neighbouring keys were rounded to one
// stored value, and the largest key may be larger than what is read.
qint64 WholeOfFloating(const TColumnValue &maximum, const TGeneratorTarget &target)
{
    const QString text = QString::number(maximum.Floating, 'g', QLocale::FloatingPointShortest);
    if (!std::isfinite(maximum.Floating) || std::trunc(maximum.Floating) != maximum.Floating)
        throw NotWhole(target, text);
    if (std::fabs(maximum.Floating) >= std::ldexp(1.0, maximum.FloatingBits))
        throw TError(QStringLiteral("Il valore massimo di %1.%2 (%3) è un numero a virgola mobile "
                                    "troppo grande per essere letto in modo esatto: il generatore "
                                    "%4 non è stato modificato")
                         .arg(target.TableName, target.KeyColumn, text, target.GeneratorName));
    return static_cast<qint64>(maximum.Floating);
}

} // namespace

qint64 GeneratorValueOf(const TColumnValue &maximum, const TGeneratorTarget &target)
{
    switch (maximum.Kind) {
    case TColumnValue::TKind::Null:
        return 0;
    case TColumnValue::TKind::Integer:
        return WholeOfScaled(maximum, target);
    case TColumnValue::TKind::Floating:
        return WholeOfFloating(maximum, target);
    case TColumnValue::TKind::Text:
    case TColumnValue::TKind::Other:
        break;
    }
    throw NotWhole(target, maximum.Text);
}
