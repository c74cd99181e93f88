#include "ResetSteps.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "GeneratorTargets.h"
#include "Statement.h"
#include "Transaction.h"

#include <memory>
#include <vector>

namespace
{

// The info call that TAttachment makes after attaching.
void ReadDialect(const TAttachment &attachment)
{
    const unsigned char item = isc_info_db_sql_dialect;
    std::array<unsigned char, 16> answer{};
    TClientStatus status;
    attachment.Handle()->getInfo(&status, 1, &item, answer.size(), answer.data());
}

class TReplay
{
public:
    explicit TReplay(const TStepMeter &meter) : Meter(meter) {}

    void Target(const QString &databaseName, const TGeneratorTarget &target, int rows)
    {
        Meter();
        TAttachment attachment(databaseName);
        const double attachAndInfo = Meter();
        ReadDialect(attachment);
        const double info = Meter();
        Figures[static_cast<int>(TStep::DialectInfo)] += info;
        Figures[static_cast<int>(TStep::Attach)] += attachAndInfo - info;
        TTransaction transaction(attachment, TTransactionKind::Guarded);
        Count(TStep::TransactionStart);
        Read(attachment, transaction, target.ReadStatement);
        ExecuteStatement(attachment, transaction, target.WritePrefix + QString::number(rows));
        Count(TStep::SetGenerator);
        transaction.Commit();
        Count(TStep::Commit);
        attachment.Detach();
        Count(TStep::Detach);
    }

    const TStepFigures &Result() const { return Figures; }

private:
    void Count(TStep step) { Figures[static_cast<int>(step)] += Meter(); }

    // SelectValue's calls, apart.
    void Read(const TAttachment &attachment, const TTransaction &transaction,
              const QString &statement)
    {
        TClientStatus status;
        const auto release = [](Firebird::IReferenceCounted *object) { object->release(); };
        std::unique_ptr<Firebird::IStatement, decltype(release)> prepared(
            attachment.Handle()->prepare(&status, transaction.Handle(), 0,
                                         statement.toUtf8().constData(), attachment.Dialect(),
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA),
            release);
        Count(TStep::Prepare);
        const std::unique_ptr<Firebird::IMessageMetadata, decltype(release)> output(
            prepared->getOutputMetadata(&status), release);
        std::vector<unsigned char> message(output->getMessageLength(&status));
        prepared->execute(&status, transaction.Handle(), nullptr, nullptr, output.get(),
                          message.data());
        Count(TStep::Execute);
        prepared->free(&status);
        // free() has released the interface as well.
        static_cast<void>(prepared.release());
        Count(TStep::StatementFree);
    }

    const TStepMeter &Meter;
    TStepFigures Figures{};
};

} // namespace

const char *StepName(TStep step)
{
    switch (step) {
    case TStep::Attach:
        return "attach (on a server: TCP handshake, login, attach)";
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

TStepFigures ReplaySteps(const QString &databaseName, int rows, const TStepMeter &meter)
{
    TReplay replay(meter);
    for (const TGeneratorTarget &target : GeneratorTargets)
        replay.Target(databaseName, target, rows);
    return replay.Result();
}
