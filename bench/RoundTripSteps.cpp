/*
 * Counts the proxy's round trips per step of resetting each generator target. First the program's
 * own ResetGenerator runs for every target index and is metered as one sum. Then each target's
 * calls are replayed one by one: attach, dialect info, transaction start, the read split into
 * prepare, execute and free, SET GENERATOR, commit and detach. Last comes one idle attachment. A
 * TStepMeter polls the proxy, and each step takes the growth since its previous poll, added over
 * all targets into one array.
 */
#include "RoundTripSteps.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "GeneratorReset.h"
#include "LinkProxy.h"
#include "Statement.h"
#include "Transaction.h"

#include <memory>
#include <vector>

namespace
{

// How much the proxy's count grew since the last call.
class TStepMeter
{
public:
    // Last starts at the current count, so traffic before the meter exists is not charged to any
    // step.
    explicit TStepMeter(const TLinkProxy &proxy) : Proxy(proxy), Last(proxy.RoundTrips()) {}

    qint64 Next()
    {
        const qint64 now = Proxy.RoundTrips();
        const qint64 grown = now - Last;
        Last = now;
        return grown;
    }

private:
    const TLinkProxy &Proxy;
    qint64 Last;
};

// The info call that TAttachment makes after attaching.
void ReadDialect(const TAttachment &attachment)
{
    const unsigned char item = isc_info_db_sql_dialect;
    std::array<unsigned char, 16> answer{};
    TClientStatus status;
    attachment.Handle()->getInfo(&status, 1, &item, answer.size(), answer.data());
}

// SelectValue's calls, apart.
void ReadApart(const TAttachment &attachment, const TTransaction &transaction,
               const QString &statement, TStepMeter &meter, std::array<qint64, StepCount> &steps)
{
    const auto count = [&](TStep step) { steps[static_cast<int>(step)] += meter.Next(); };
    TClientStatus status;
    // Interfaces are released through this deleter when their unique_ptr goes.
    const auto release = [](Firebird::IReferenceCounted *object) { object->release(); };
    // PREPARE_PREFETCH_METADATA asks for the statement's metadata along with the prepare, so the
    // prepare count covers it.
    std::unique_ptr<Firebird::IStatement, decltype(release)> prepared(
        attachment.Handle()->prepare(&status, transaction.Handle(), 0,
                                     statement.toUtf8().constData(), attachment.Dialect(),
                                     Firebird::IStatement::PREPARE_PREFETCH_METADATA),
        release);
    count(TStep::Prepare);
    const std::unique_ptr<Firebird::IMessageMetadata, decltype(release)> output(
        prepared->getOutputMetadata(&status), release);
    // The output buffer is sized from the statement's own metadata.
    std::vector<unsigned char> message(output->getMessageLength(&status));
    // Executing with an output message fetches the one row within the same call, so execute and
    // fetch share one count.
    prepared->execute(&status, transaction.Handle(), nullptr, nullptr, output.get(),
                      message.data());
    count(TStep::Execute);
    prepared->free(&status);
    // free() has released the interface as well.
    static_cast<void>(prepared.release());
    count(TStep::StatementFree);
}

void ReplayTarget(const QString &databaseName, const TGeneratorTarget &target, int rows,
                  TStepMeter &meter, std::array<qint64, StepCount> &steps)
{
    const auto count = [&](TStep step) { steps[static_cast<int>(step)] += meter.Next(); };
    TAttachment attachment(databaseName);
    // The attachment's constructor made the info call too; metering a second info call alone and
    // subtracting it splits the first reading into attach and info.
    const qint64 attachAndInfo = meter.Next();
    ReadDialect(attachment);
    const qint64 info = meter.Next();
    steps[static_cast<int>(TStep::DialectInfo)] += info;
    steps[static_cast<int>(TStep::Attach)] += attachAndInfo - info;
    TTransaction transaction(attachment, TTransactionKind::Guarded);
    count(TStep::TransactionStart);
    ReadApart(attachment, transaction, target.ReadStatement, meter, steps);
    // The write is WritePrefix with rows appended.
    ExecuteStatement(attachment, transaction, target.WritePrefix + QString::number(rows));
    count(TStep::SetGenerator);
    // Commit and detach are metered apart, so each shows its own round trips.
    transaction.Commit();
    count(TStep::Commit);
    attachment.Detach();
    count(TStep::Detach);
}

} // namespace

const char *StepName(TStep step)
{
    switch (step) {
    case TStep::Attach:
        return "attach (TCP handshake, login, attach)";
    case TStep::DialectInfo:
        return "dialect info call";
    case TStep::TransactionStart:
        return "transaction start";
    case TStep::Prepare:
        return "prepare of the read";
    case TStep::Execute:
        return "execute and fetch of the read";
    case TStep::StatementFree:
        return "statement free";
    case TStep::SetGenerator:
        return "SET GENERATOR (execute immediate)";
    case TStep::Commit:
        return "commit";
    case TStep::Detach:
        return "detach";
    }
    return "";
}

TStepCounts CountSteps(const QString &databaseName, const TLinkProxy &proxy, int rows)
{
    TStepCounts counts;
    TStepMeter meter(proxy);
    TGeneratorReset reset;
    // All targets' single resets together are metered by the one reading after the loop.
    for (int index = 0; index < GeneratorTargetCount; ++index)
        reset.ResetGenerator(databaseName, index);
    counts.ResetGenerator = meter.Next();
    for (const TGeneratorTarget &target : GeneratorTargets)
        ReplayTarget(databaseName, target, rows, meter, counts.Steps);
    // A temporary attachment detached at once gives the cost of an idle attachment.
    TAttachment(databaseName).Detach();
    counts.IdleAttachment = meter.Next();
    return counts;
}
