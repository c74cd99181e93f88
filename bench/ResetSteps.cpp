/*
 * Replays the reset of one table call by call, charging to each TStep how much the caller's meter
 * grew since its previous reading. ReplaySteps runs TReplay::Target for every link in ClinicLinks
 * with the same TReplay, so its figures add up over all the tables. StepName gives each step its
 * printed label.
 */
#include "ResetSteps.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "DatabaseFacts.h"
#include "GeneratorCheck.h"
#include "GeneratorMove.h"
#include "GeneratorRead.h"
#include "GeneratorTargets.h"
#include "Transaction.h"

#include <memory>

namespace
{

// The info call that TAttachment makes after attaching.
void ReadDialect(const TAttachment &attachment)
{
    // Asks for the SQL dialect alone; the answer is ignored, as only the call's cost is measured.
    const unsigned char item = isc_info_db_sql_dialect;
    std::array<unsigned char, 16> answer{};
    TClientStatus status;
    attachment.Handle()->getInfo(&status, 1, &item, answer.size(), answer.data());
}

class TReplay
{
public:
    explicit TReplay(const TStepMeter &meter) : Meter(meter) {}

    void Target(const QString &databaseName, const TGeneratorLink &link, int rows)
    {
        // The first reading drops whatever grew before this table, so the attach starts from zero.
        Meter();
        TAttachment attachment(databaseName, ClinicLogin());
        // The TAttachment constructor already makes the dialect info call, so this reading covers
        // both; the extra ReadDialect meters the info call alone, and the difference goes to the
        // attach: 5 for both and 1 for the info leave 4 for the attach.
        const double attachAndInfo = Meter();
        ReadDialect(attachment);
        const double info = Meter();
        Figures[static_cast<int>(TStep::DialectInfo)] += info;
        Figures[static_cast<int>(TStep::Attach)] += attachAndInfo - info;
        auto transaction = std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded);
        Count(TStep::TransactionStart);
        const TDatabaseFacts facts = ReadDatabaseFacts(attachment, *transaction, ClinicLinks());
        Count(TStep::ColumnTypes);
        // Only under read consistency is the first transaction dropped and a new one started that
        // reserves the link's table.
        if (facts.ReadConsistency) {
            transaction.reset();
            transaction =
                std::make_unique<TTransaction>(attachment, TTransactionKind::Guarded,
                                               TReservedTable{CatalogueName(link, link.TableName)});
            Count(TStep::Reservation);
        }
        // The largest key read beside the generator; no value gives 0.
        const qint64 value = ReadKeyMaximumAlongside(attachment, *transaction, facts, link,
                                                     GeneratorColumns(attachment, link))
                                 .Integers[0]
                                 .value_or(0);
        Count(TStep::Read);
        // Moves the generator up to rows, as the reset would.
        RaiseGenerator(attachment, *transaction, link, value, rows);
        Count(TStep::GeneratorMove);
        // Destroying the transaction ends it, and the next Count charges that end.
        transaction.reset();
        Count(TStep::TransactionEnd);
        attachment.Detach();
        Count(TStep::Detach);
    }

    const TStepFigures &Result() const { return Figures; }

private:
    void Count(TStep step) { Figures[static_cast<int>(step)] += Meter(); }

    // Held by reference, so the meter must outlive the replay; ReplaySteps keeps both on its
    // stack.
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
    case TStep::ColumnTypes:
        return "key columns' types and the server's kind (one query)";
    case TStep::Reservation:
        return "rollback, and a start that reserves the table (read consistency only)";
    case TStep::Read:
        return "the generator's value and increment, and the read (one execute, the read's "
               "output of the program's choosing)";
    case TStep::GeneratorMove:
        return "gen_id by the difference (one query)";
    case TStep::TransactionEnd:
        return "transaction end (the generator moved outside it)";
    case TStep::Detach:
        return "detach";
    }
    // Reached only for a value outside the enum's cases.
    return "";
}

TStepFigures ReplaySteps(const QString &databaseName, int rows, const TStepMeter &meter)
{
    TReplay replay(meter);
    for (const TGeneratorLink &link : ClinicLinks())
        replay.Target(databaseName, link, rows);
    return replay.Result();
}
