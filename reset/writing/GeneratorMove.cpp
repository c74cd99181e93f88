#include "GeneratorMove.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "Error.h"
#include "GeneratorLink.h"
#include "Statement.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace
{

// A database of dialect 1 hands gen_id's values out as 32-bit integers.
void RequireDialectRange(const TAttachment &attachment, const TGeneratorLink &link, qint64 to)
{
    if (attachment.Dialect() >= 3 ||
        (to >= std::numeric_limits<qint32>::min() && to <= std::numeric_limits<qint32>::max()))
        return;
    throw TError(QStringLiteral("Il valore massimo di %1.%2 (%3) è fuori dall'intervallo dei "
                                "generatori di un database di dialetto 1, da %4 a %5: il "
                                "generatore %6 non è stato modificato")
                     .arg(link.TableName, link.KeyColumn)
                     .arg(to)
                     .arg(std::numeric_limits<qint32>::min())
                     .arg(std::numeric_limits<qint32>::max())
                     .arg(link.GeneratorName));
}

// The gen_id calls that move the generator, named as the statement names it,
// by to - from. A difference beyond 64 bits, as from one end of the
// generators' range to the other, takes more than one; the values between
// them lie between from and to.
QString Steps(const QString &generator, qint64 from, qint64 to)
{
    constexpr auto largestStep = static_cast<quint64>(std::numeric_limits<qint64>::max());
    const bool up = to >= from;
    // Unsigned arithmetic wraps, and the distance always fits in 64 bits.
    quint64 distance = up ? static_cast<quint64>(to) - static_cast<quint64>(from)
                          : static_cast<quint64>(from) - static_cast<quint64>(to);
    QString steps;
    do {
        const quint64 step = std::min(distance, largestStep);
        steps += QStringLiteral("generator_value = gen_id(%1, %2%3); ")
                     .arg(generator, up ? QString() : QStringLiteral("-"))
                     .arg(step);
        distance -= step;
    } while (distance > 0);
    return steps;
}

QString ReadOnlyDatabase(const TGeneratorLink &link)
{
    return QStringLiteral("Il database è in sola lettura: il generatore %1 non è stato modificato. "
                          "Renderlo scrivibile con gfix -mode read_write (con il database non in "
                          "uso) e riprovare.")
        .arg(link.GeneratorName);
}

// The client names a line and column of the program's own block, which say
// nothing to the user.
QString WithoutBlockPosition(QString message)
{
    static const QRegularExpression position(QStringLiteral("\\n-?At block line: \\d+, col: \\d+"));
    return message.remove(position);
}

// numeric(18,0) is a BIGINT in dialect 3, and still declarable in dialect 1.
qint64 Moved(const TAttachment &attachment, const TTransaction &transaction,
             const TGeneratorLink &link, const QString &body)
{
    try {
        return SelectIntegers(attachment, transaction,
                              QStringLiteral("execute block returns (generator_value "
                                             "numeric(18,0)) as begin %1suspend; end")
                                  .arg(body),
                              1)
            .value(0)
            .value_or(0);
    } catch (const TClientError &error) {
        // Refused at its first step, the block moved nothing.
        if (error.Has(isc_read_only_database))
            throw TError(ReadOnlyDatabase(link));
        throw TMoveInDoubt(WithoutBlockPosition(error.Message()));
    } catch (const TError &error) {
        throw TMoveInDoubt(error.Message());
    }
}

} // namespace

qint64 RaiseGenerator(const TAttachment &attachment, const TTransaction &transaction,
                      const TGeneratorLink &link, qint64 from, qint64 to)
{
    RequireDialectRange(attachment, link, to);
    const QString generator = StatementName(link, link.GeneratorName, attachment.Dialect());
    return Moved(attachment, transaction, link, Steps(generator, from, to));
}

qint64 LowerUnlessMoved(const TAttachment &attachment, const TTransaction &transaction,
                        const TGeneratorLink &link, qint64 from, qint64 to)
{
    RequireDialectRange(attachment, link, to);
    const QString generator = StatementName(link, link.GeneratorName, attachment.Dialect());
    // One statement, so that the server looks and moves with no round trip
    // between.
    return Moved(attachment, transaction, link,
                 QStringLiteral("generator_value = gen_id(%1, 0); "
                                "if (generator_value = %2) then begin %3"
                                "if (generator_value <> %4) then begin %5end "
                                "end ")
                     .arg(generator)
                     .arg(from)
                     .arg(Steps(generator, from, to))
                     .arg(to)
                     .arg(Steps(generator, to, from)));
}
