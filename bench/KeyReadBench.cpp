/*
 * Builds, or takes from cacheDir, a database with one table RIGHE holding keys 1 to rows, and sets
 * its generator KeysBehind below the largest key. It then times three contenders on one attachment
 * held open: a plain MAX(ID) read, a check of the discovered link and a reset of that link. After
 * each reset run, the rewind checks that the generator reached rows and sets it back behind. When
 * all runs are done, it checks that the last check and the last reset read the key from the
 * generator up, and prints the medians as a table with each read's share of the MAX read.
 */
#include "KeyReadBench.h"

#include "Attachment.h"
#include "BenchDatabase.h"
#include "DatabaseFacts.h"
#include "GeneratorCheck.h"
#include "GeneratorRead.h"
#include "GeneratorTargets.h"
#include "GroupReset.h"
#include "Measure.h"
#include "Statement.h"
#include "Transaction.h"

#include <cstdio>
#include <stdexcept>

namespace
{

// How far below the largest key the generator is set before each run: with 100000 rows it starts
// at 99000.
constexpr int KeysBehind = 1000;

// One table as applications make them: an integer primary key, whose
// ascending index Firebird cannot walk backwards for MAX, filled by a
// trigger from its generator.
QString ScriptFor(const QString &path, int rows)
{
    // The block inserts ID 1 to rows itself, so the trigger finds NEW.ID set and never calls
    // gen_id, and the generator is left for SetGenerator to place.
    return QStringLiteral(
               "create database '%1' user 'SYSDBA' password 'x' page_size 8192 "
               "default character set UTF8;\n"
               "create generator GEN_RIGHE;\n"
               "create table RIGHE (ID integer not null primary key, PAYLOAD varchar(60));\n"
               "set term ^;\n"
               "create trigger RIGHE_BI for RIGHE before insert as\n"
               "begin if (NEW.ID is null) then NEW.ID = gen_id(GEN_RIGHE, 1); end^\n"
               "set term ;^\ncommit;\nset term ^;\n"
               "execute block as declare i integer = 1; begin\n"
               "  while (i <= %2) do begin\n"
               "    insert into RIGHE (ID, PAYLOAD) values (:i, 'riga di prova numero ' || :i);\n"
               "    i = i + 1;\n  end\nend^\n"
               "set term ;^\ncommit;\n")
        .arg(path)
        .arg(rows);
}

QString CachedKeyReadDatabase(const QString &cacheDir, int rows)
{
    // The file name carries rows, so databases of different sizes sit apart in cacheDir.
    return CachedDatabase(cacheDir, QStringLiteral("key-read-%1.fdb").arg(rows),
                          [rows](const QString &path) { return ScriptFor(path, rows); });
}

void SetGenerator(const TAttachment &attachment, qint64 value)
{
    // The commit makes the new value visible to the fresh transactions that later runs open.
    TTransaction transaction(attachment, TTransactionKind::ReadWrite);
    ExecuteStatement(attachment, transaction,
                     QStringLiteral("set generator GEN_RIGHE to %1").arg(value));
    transaction.Commit();
}

qint64 GeneratorValue(const TAttachment &attachment)
{
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    // gen_id by 0 reads the value without moving it; no row or a null gives 0, which then fails
    // the comparison with rows.
    return SelectIntegers(attachment, transaction,
                          QStringLiteral("select gen_id(GEN_RIGHE, 0) from rdb$database"), 1)
        .value(0)
        .value_or(0);
}

// The database's one link, RIGHE's, as check --all finds it.
TFoundLinks RigheLink(const TAttachment &attachment)
{
    const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
    TFoundLinks found = FindLinks(attachment, transaction);
    // Anything but exactly one link, on RIGHE, stops the bench before any timing.
    if (found.Links.size() != 1 ||
        found.Links[0].Discovered.Link.TableName != QLatin1String("RIGHE"))
        throw std::runtime_error("discovery did not find RIGHE's link alone");
    return found;
}

} // namespace

void RunKeyReadBench(const QString &cacheDir, int rows, int runs)
{
    const QString path = CachedKeyReadDatabase(cacheDir, rows);
    const TAttachment attachment(path, ClinicLogin());
    const TFoundLinks found = RigheLink(attachment);
    const TDiscoveredLink &link = found.Links[0].Discovered;
    // Negative when rows is below KeysBehind.
    const qint64 behind = rows - KeysBehind;
    SetGenerator(attachment, behind);

    QList<TLinkState> checked;
    TGroupOutcome reset;
    // The first two contenders pass false because they only read, so Measure runs the rewind after
    // the reset alone.
    std::vector<TContender> contenders = {
        Timed(
            [&] {
                const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
                SelectValueAs(attachment, transaction, QStringLiteral("select max(ID) from RIGHE"),
                              TWantedForm::Integer);
            },
            false),
        Timed(
            [&] {
                const TTransaction transaction(attachment, TTransactionKind::ReadOnly);
                checked = ReadFoundLinkStates(attachment, transaction, found);
            },
            false),
        Timed([&] {
            // Declared inside the lambda, facts starts empty on every run.
            std::optional<TDatabaseFacts> facts;
            ResetGeneratorGroup(attachment, {link.Link}, facts, {link}, TAheadGenerator::Keep,
                                reset);
        }),
    };
    // After each reset run the generator must stand at rows, the largest key; setting it back
    // behind gives the next run the same work.
    Measure(contenders, runs, [&] {
        if (GeneratorValue(attachment) != rows)
            throw std::runtime_error("the reset left the generator away from the largest key");
        SetGenerator(attachment, behind);
    });
    // checked and reset hold only the last run's outcome; value(0) yields a default state when
    // nothing was read.
    const TLinkState &state = checked.value(0);
    if (state.Read != TKeyRead::FromGenerator || state.Status() != TGeneratorStatus::Behind ||
        state.Maximum != rows || reset.Links.first().Read != TKeyRead::FromGenerator)
        throw std::runtime_error("the link was not read from the generator up");

    // The indices follow the order of the contenders vector.
    const double full = Median(contenders[0].Figures.Milliseconds);
    const double check = Median(contenders[1].Figures.Milliseconds);
    const double resetMs = Median(contenders[2].Figures.Milliseconds);
    std::printf("%d rows, generator %d keys behind, ascending primary key; medians of %d runs, "
                "one attachment held open\n",
                rows, KeysBehind, runs);
    std::printf("| read | ms | share of the full MAX read |\n|---|---:|---:|\n");
    std::printf("| full MAX read | %.2f | 1 |\n", full);
    // full / check gives the share: a 40 ms MAX read against a 0.5 ms check prints 1/80.
    std::printf("| check of the link | %.2f | 1/%.0f |\n", check, full / check);
    std::printf("| reset of the link | %.2f | 1/%.0f |\n", resetMs, full / resetMs);
}
