#include "KeyRead.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "DatabaseFacts.h"
#include "GeneratorRead.h"
#include "KeyValue.h"
#include "LinkErrorText.h"

namespace
{

TError PendingChanges(const TGeneratorLink &link)
{
    return TError(QStringLiteral("La tabella %1 ha modifiche non ancora confermate da un'altra "
                                 "connessione: il generatore %2 non è stato modificato. "
                                 "Riprovare quando saranno confermate o annullate.")
                      .arg(link.TableName, link.GeneratorName));
}

// Runs read, a read of link's keys in a guarded transaction.
template <typename TRead> auto Guarded(const TGeneratorLink &link, const TRead &read)
{
    try {
        return read();
    } catch (const TClientError &error) {
        // The read met a row that another connection has changed and not yet
        // committed, and that connection did not end its transaction within
        // the lock timeout. Its key may lie above the maximum: once committed
        // it would collide with the generator's next values.
        if (error.IsLockConflict())
            throw PendingChanges(link);
        throw;
    }
}

// Reads the keys of link into reading, whose generator is already read.
void ReadKeys(const TAttachment &attachment, const TTransaction &transaction,
              const TDatabaseFacts &facts, const TDiscoveredLink &link, TLinkReading &reading)
{
    const std::optional<qint64> above = KeysReadAbove(link, reading.Generator.Value);
    TakeKeyMaximum(GuardedMaximum(attachment, transaction, facts, link.Link, above), link, above,
                   reading);
}

} // namespace

TColumnValue GuardedMaximum(const TAttachment &attachment, const TTransaction &transaction,
                            const TDatabaseFacts &facts, const TGeneratorLink &link,
                            std::optional<qint64> above)
{
    return Guarded(link,
                   [&] { return ReadKeyMaximum(attachment, transaction, facts, link, above); });
}

std::optional<qint64> KeysReadAbove(const TDiscoveredLink &link, qint64 generatorValue)
{
    // Keys greater than value - 1 are the keys from value up, whole or not:
    // a fraction among them is the table's largest key as well.
    if (link.Facts.AscendingIndex && generatorValue > 0)
        return generatorValue - 1;
    return std::nullopt;
}

void TakeKeyMaximum(const TColumnValue &maximum, const TDiscoveredLink &link,
                    std::optional<qint64> above, TLinkReading &reading)
{
    if (above) {
        reading.Read = TKeyRead::FromGenerator;
        if (maximum.Kind != TColumnValue::TKind::Null)
            reading.Maximum = GeneratorValueOf(maximum, link.Link);
    } else {
        reading.Read = TKeyRead::WholeTable;
        reading.EmptyTable = maximum.Kind == TColumnValue::TKind::Null;
        reading.Maximum = GeneratorValueOf(maximum, link.Link);
    }
}

std::optional<TLinkReading> ReadGeneratorWithWholeTable(const TAttachment &attachment,
                                                        const TTransaction &transaction,
                                                        const TDatabaseFacts &facts,
                                                        const TDiscoveredLink &link)
{
    // Keys read from the generator's value up need that value first.
    if (link.Facts.AscendingIndex)
        return std::nullopt;
    try {
        const TValueWithIntegers read = Guarded(link.Link, [&] {
            return ReadKeyMaximumAlongside(attachment, transaction, facts, link.Link,
                                           GeneratorColumns(attachment, link.Link));
        });
        TLinkReading reading;
        reading.Generator = {read.Integers[0].value_or(0), read.Integers[1]};
        TakeKeyMaximum(read.Value, link, std::nullopt, reading);
        return reading;
    } catch (const TClientError &) {
        // A lost connection is told as it was lost. Any other failure is
        // the statement's: read one after the other, the read that fails
        // says so in its own words, where the server names the place in the
        // statement.
        if (!attachment.Alive())
            throw;
    }
    return std::nullopt;
}

TLinkReading ReadDiscoveredLink(const TAttachment &attachment, const TTransaction &transaction,
                                const TDatabaseFacts &facts, const TDiscoveredLink &link,
                                const TGeneratorReading &generator)
{
    TLinkReading reading;
    reading.Generator = generator;
    ReadKeys(attachment, transaction, facts, link, reading);
    return reading;
}
