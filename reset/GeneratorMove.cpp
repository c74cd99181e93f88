/*
 * Moves a generator to a table's largest key with gen_id, stepping by the difference between the
 * two values rather than setting it outright. RaiseGenerator adds the difference in one statement;
 * LowerUnlessMoved adds it only if the generator still holds the value read before, and takes the
 * move back if the result is not the target. Difference first checks that the target fits a
 * dialect 1 database and that the step and its negation fit in 64 bits, and otherwise raises a
 * TError with the generator untouched.
 */
#include "GeneratorMove.h"

#include "Attachment.h"
#include "Error.h"
#include "GeneratorTargets.h"
#include "Statement.h"

#include <limits>

namespace
{

// A database of dialect 1 hands gen_id's values out as 32-bit integers.
bool FitsDialect(const TAttachment &attachment, qint64 value)
{
    // At dialect 3 or above any 64-bit value fits; below it, the value must lie within the 32-bit
    // range.
    return attachment.Dialect() >= 3 || (value >= std::numeric_limits<qint32>::min() &&
                                         value <= std::numeric_limits<qint32>::max());
}

qint64 Difference(const TAttachment &attachment, const TGeneratorTarget &target, qint64 from,
                  qint64 to)
{
    qint64 difference = 0;
    if (!FitsDialect(attachment, to))
        throw TError(QStringLiteral("Il valore massimo di %1.%2 (%3) è fuori dall'intervallo dei "
                                    "generatori di un database di dialetto 1, da %4 a %5: il "
                                    "generatore %6 non è stato modificato")
                         .arg(target.TableName, target.KeyColumn)
                         .arg(to)
                         .arg(std::numeric_limits<qint32>::min())
                         .arg(std::numeric_limits<qint32>::max())
                         .arg(target.GeneratorName));
    // Its negation too must fit: a lowering may have to be undone.
    if (__builtin_sub_overflow(to, from, &difference) ||
        difference == std::numeric_limits<qint64>::min())
        throw TError(QStringLiteral("Il generatore %1 vale %2 e il valore massimo di %3.%4 è %5: "
                                    "la differenza supera l'intervallo dei generatori, e il "
                                    "generatore non è stato modificato. Impostarlo a mano.")
                         .arg(target.GeneratorName)
                         .arg(from)
                         .arg(target.TableName, target.KeyColumn)
                         .arg(to));
    // From 100 to 250 gives 150, and gen_id(g, 150) lands at 250 when nothing else moved the
    // generator.
    return difference;
}

qint64 MovedValue(const TAttachment &attachment, const TTransaction &transaction,
                  const QString &statement)
{
    // The first value of the single row, or 0 where none comes back.
    return SelectIntegers(attachment, transaction, statement, 1).value(0).value_or(0);
}

} // namespace

qint64 RaiseGenerator(const TAttachment &attachment, const TTransaction &transaction,
                      const TGeneratorTarget &target, qint64 from, qint64 to)
{
    return MovedValue(attachment, transaction,
                      QStringLiteral("select gen_id(%1, %2) from rdb$database")
                          .arg(target.GeneratorName)
                          .arg(Difference(attachment, target, from, to)));
}

qint64 LowerUnlessMoved(const TAttachment &attachment, const TTransaction &transaction,
                        const TGeneratorTarget &target, qint64 from, qint64 to)
{
    // From 300 to 250 gives down -50: the block adds -50 only if the generator still reads 300,
    // and adds 50 back if another connection moved it so that the result is not 250; any other
    // current value is returned unmoved.
    const qint64 down = Difference(attachment, target, from, to);
    // One statement, so that the server looks and moves with no round trip
    // between. numeric(18,0) is a BIGINT in dialect 3 and still declarable in
    // dialect 1.
    return MovedValue(attachment, transaction,
                      QStringLiteral("execute block returns (generator_value numeric(18,0)) as "
                                     "begin "
                                     "generator_value = gen_id(%1, 0); "
                                     "if (generator_value = %2) then "
                                     "begin "
                                     "generator_value = gen_id(%1, %4); "
                                     "if (generator_value <> %3) then "
                                     "generator_value = gen_id(%1, %5); "
                                     "end "
                                     "suspend; "
                                     "end")
                          .arg(target.GeneratorName)
                          .arg(from)
                          .arg(to)
                          .arg(down)
                          .arg(-down));
}
