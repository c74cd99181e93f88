/*
 * Drives TGeneratorReset against fixture databases created in a fresh temporary folder before each
 * test row. It covers single targets and full runs, key types and values, unusable paths and
 * files, missing objects, quoted names, dialect 1, other connections with pending changes, and a
 * database in single-user shutdown. Each test builds its file with NewDatabase, calls
 * ResetGenerator, ResetAllGenerators or ResetOnOneAttachment, and then reopens the file with
 * TDatabaseChecker. The checker compares generator values with the arrays TFixtureSchema computes
 * and confirms that no attachment is left behind. Failures come back as message text through
 * ErrorOf and are compared word for word.
 */
#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "GeneratorTargets.h"
#include "OtherWriter.h"
#include "ResetTestSupport.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using TGeneratorValues = std::array<qint64, GeneratorTargetCount>;

class TestGeneratorReset : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void eachTargetLandsOnItsOwnMaximum_data();
    void eachTargetLandsOnItsOwnMaximum();
    void fullRunResetsAllSeven();
    void keyValues_data();
    void keyValues();
    void refusedBeforeAttaching_data();
    void refusedBeforeAttaching();
    void badDatabaseThenGoodPathWorks_data();
    void badDatabaseThenGoodPathWorks();
    void missingObjectKeepsGenerator_data();
    void missingObjectKeepsGenerator();
    void fullRunStopsAtMissingTable();
    void twoSingleResetsEachAttachAndDetach();
    void linkWithQuotedNames();
    void dialectOneDatabase_data();
    void dialectOneDatabase();
    void pendingChangesOfAnotherConnection_data();
    void pendingChangesOfAnotherConnection();
    void pendingInsertCommittedWhileResetWaits();
    void generatorAboveItsTable_data();
    void generatorAboveItsTable();
    void pathWithBlanksAndAccents();
    void localFileWithColonInItsName();
    void fullRunOnSingleUserDatabase();

private:
    QString NewDatabase(const TFixtureSchema &schema,
                        const QString &fileName = QStringLiteral("clinica.fdb"));

    // Held by pointer so that init can replace it before every row. The new directory is valid,
    // and the old one is removed with its files, so a name like clinica.fdb never clashes.
    std::unique_ptr<QTemporaryDir> Dir;
    // One TGeneratorReset serves every call in the object, and several tests call it again after a
    // failure or a previous reset. What it leaves between calls is checked through
    // OtherAttachments and an outside isql attach.
    TGeneratorReset Reset;
};

namespace
{

// The value every generator holds in a freshly built fixture, and so the value of any generator a
// reset did not touch.
constexpr qint64 Untouched = TFixtureSchema::GeneratorStart;

// The contents of a file; nothing for a directory or a missing file.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestGeneratorReset::init()
{
    // A fresh folder for each row keeps databases and folder listings from one row out of the
    // next.
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
}

QString TestGeneratorReset::NewDatabase(const TFixtureSchema &schema, const QString &fileName)
{
    QString path = Dir->filePath(fileName);
    CreateFixtureDatabase(path, schema);
    return path;
}

void TestGeneratorReset::eachTargetLandsOnItsOwnMaximum_data()
{
    QTest::addColumn<int>("index");
    // One row per target, named by its caption, so a failure names the target.
    for (int index = 0; index < GeneratorTargetCount; ++index)
        QTest::newRow(qPrintable(GeneratorTargets[index].Caption)) << index;
}

void TestGeneratorReset::eachTargetLandsOnItsOwnMaximum()
{
    QFETCH(int, index);
    const QString path = NewDatabase(TFixtureSchema::Standard());

    Reset.ResetGenerator(path, GeneratorTargets[index].Link);

    // Every generator is expected to stay Untouched except the one reset, which takes its table's
    // standard maximum.
    TGeneratorValues expected{};
    expected.fill(Untouched);
    expected[index] = TFixtureSchema::StandardMaximum(index);
    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValues(), expected);
    // No attachment may be left open once ResetGenerator returns.
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorReset::fullRunResetsAllSeven()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());

    Reset.ResetAllGenerators(path, ClinicLinks());

    TDatabaseChecker checker(path);
    // StandardGeneratorsUpTo(n) resets targets 0 through n and leaves the rest Untouched. Passing
    // the last index means every target is reset.
    QCOMPARE(checker.GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1));
    QCOMPARE(checker.OtherAttachments(), 0);
}

// Every case works on target 4, whose table and generator names stand apart.
void TestGeneratorReset::keyValues_data()
{
    QTest::addColumn<QString>("keyType");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<qint64>("expectedGenerator");
    QTest::addColumn<QString>("expectedError");

    // An empty table resets the generator to 0, below the fixture's starting value.
    QTest::newRow("empty table") << "integer" << QStringList() << qint64(0) << QString();
    // Keys -9 and -5 give a maximum of -5, taken as it is.
    QTest::newRow("negative maximum")
        << "integer" << QStringList({"-9", "-5"}) << qint64(-5) << QString();
    // The largest key, 5000000001, is not the last row, and it does not fit in 32 bits.
    QTest::newRow("bigint above 2^31") << "bigint" << QStringList({"1", "5000000001", "2147483648"})
                                       << qint64(5000000001) << QString();
    QTest::newRow("largest bigint") << "bigint" << QStringList({"9223372036854775807"})
                                    << qint64(9223372036854775807) << QString();
    QTest::newRow("smallint") << "smallint" << QStringList({"3", "12"}) << qint64(12) << QString();
    // 12.00 is a whole number, so the maximum reads as 12.
    QTest::newRow("whole scaled numeric")
        << "numeric(10,2)" << QStringList({"12.00", "4.50"}) << qint64(12) << QString();
    // Through a double this would read 9007199254740994, below an existing key.
    QTest::newRow("numeric(18,2) above 2^53")
        << "numeric(18,2)" << QStringList({"9007199254740995.00", "9007199254740994.00"})
        << qint64(9007199254740995) << QString();
    // A maximum of 3.50 has a fraction: the reset refuses, shows the value as 3.5, and leaves the
    // generator Untouched.
    QTest::newRow("fraction") << "numeric(10,2)" << QStringList({"3.50"}) << Untouched
                              << "Il valore massimo di note.id_note non è un numero intero: 3.5";
    // Text compares alphabetically, so '9' sorts after '10'. The reset refuses any text key
    // outright instead of writing either value.
    QTest::newRow("text key, whose max is not numeric")
        << "varchar(10)" << QStringList({"'9'", "'10'"}) << Untouched
        << "La colonna note.id_note è di tipo testo: il suo valore massimo è l'ultimo testo in "
           "ordine alfabetico, non il numero più grande, e non può diventare il valore di un "
           "generatore. Il generatore cod_id_note non è stato modificato";
}

void TestGeneratorReset::keyValues()
{
    QFETCH(QString, keyType);
    QFETCH(QStringList, keys);
    QFETCH(qint64, expectedGenerator);
    QFETCH(QString, expectedError);
    TFixtureSchema schema = TFixtureSchema::Standard();
    // Table 4 is rebuilt as present, with the row's key type and keys. Every other table keeps its
    // standard contents.
    schema.Tables[4] = {true, keyType, keys};
    const QString path = NewDatabase(schema);

    // The error must match word for word, and is empty when the reset succeeds.
    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(path, GeneratorTargets[4].Link); }), expectedError);

    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_id_note")), expectedGenerator);
    QCOMPARE(checker.OtherAttachments(), 0);
}

// An empty path is refused before any attach, which would give another message.
void TestGeneratorReset::refusedBeforeAttaching_data()
{
    QTest::addColumn<bool>("fullRun");
    QTest::addColumn<QString>("expectedError");

    // Both the single reset and the full run refuse an empty path with the same message, before
    // any attach.
    QTest::newRow("empty path") << false << "Scegliere un file";
    QTest::newRow("empty path, full run") << true << "Scegliere un file";
}

void TestGeneratorReset::refusedBeforeAttaching()
{
    QFETCH(bool, fullRun);
    QFETCH(QString, expectedError);
    const QString path;

    const QString error = ErrorOf([&] {
        if (fullRun)
            Reset.ResetAllGenerators(path, ClinicLinks());
        else
            Reset.ResetGenerator(path, GeneratorTargets[1].Link);
    });

    QCOMPARE(error, expectedError);
}

void TestGeneratorReset::badDatabaseThenGoodPathWorks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedError");

    // %1 stands for the bad path and is filled in just before the comparison. The lines are the
    // engine's own messages.
    QTest::newRow("missing file") << "missing"
                                  << "I/O error during \"open\" operation for file \"%1\"\n"
                                     "-Error while trying to open file\n-No such file or directory";
    QTest::newRow("empty file") << "empty"
                                << "I/O error during \"read\" operation for file \"%1\"\n-"
                                   "File size is less than expected";
    // 64 KiB of random bytes, so no page header can be read as a database.
    QTest::newRow("random bytes") << "random"
                                  << "file %1 is not a valid database";
    QTest::newRow("database cut to half its size")
        << "truncated"
        << "I/O error during \"read\" operation for file \"%1\"\n-"
           "File size is less than expected";
    QTest::newRow("directory") << "directory"
                               << "I/O error during \"read\" operation for file \"%1\"\n-"
                                  "Error while trying to read from file\n-Is a directory";
    // The engine's words say nothing of damage, nor of a file that is no
    // database: the program's line does.
    QTest::newRow("a page marked encrypted")
        << "encrypted"
        << "Missing crypt plugin, but page appears encrypted\nIl file potrebbe essere "
           "danneggiato, o non essere un database Firebird: aprirne una copia integra, o un "
           "backup.";
    // The client trims the name before it reports it.
    QTest::newRow("blanks only") << "blanks"
                                 << "I/O error during \"open\" operation for file \"\"\n-"
                                    "Error while trying to open file\n-No such file or directory";
}

void TestGeneratorReset::badDatabaseThenGoodPathWorks()
{
    QFETCH(QString, kind);
    QFETCH(QString, expectedError);
    QString badPath = Dir->filePath(kind + QStringLiteral(".fdb"));
    // Opening for writing creates the empty file, and the random kind then fills it.
    if (kind == QLatin1String("empty") || kind == QLatin1String("random")) {
        QFile file(badPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("random")) {
            // 65536 bytes filled as 16384 32-bit words, which is the size divided by 4.
            QByteArray bytes(qsizetype(64) * 1024, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                                  bytes.size() / 4);
            file.write(bytes);
        }
    } else if (kind == QLatin1String("truncated")) {
        // The first half of a whole valid database becomes the bad file.
        QFile whole(NewDatabase(TFixtureSchema::Standard(), QStringLiteral("whole.fdb")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile file(badPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(whole.read(whole.size() / 2));
    } else if (kind == QLatin1String("encrypted")) {
        // A copy of a valid database, of which only one flag byte is then changed.
        QVERIFY(QFile::copy(NewDatabase(TFixtureSchema::Standard(), QStringLiteral("plain.fdb")),
                            badPath));
        QFile file(badPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The header's page size, then the flags of page 3, which the
        // engine reads at attach; 0x80 marks a page encrypted.
        const QByteArray header = file.read(18);
        // Byte 16 is the low byte and byte 17 the high byte: 0x00 and 0x20 would give 8192.
        const qint64 pageSize = static_cast<quint8>(header[16]) | static_cast<quint8>(header[17])
                                                                      << 8;
        // The flags byte sits one byte into page 3. Reading it moves the position, so the seek is
        // repeated before writing.
        QVERIFY(file.seek(3 * pageSize + 1));
        // OR-ing in 0x80 keeps the page's other flags as they were.
        const char flags = static_cast<char>(file.read(1)[0] | '\x80');
        QVERIFY(file.seek(3 * pageSize + 1));
        QCOMPARE(file.write(&flags, 1), qint64{1});
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(badPath));
    } else if (kind == QLatin1String("blanks")) {
        badPath = QStringLiteral("   ");
    }
    // The good database is built after the bad file, and its data is checksummed before any reset
    // touches it.
    const QString goodPath = NewDatabase(TFixtureSchema::Standard());
    const QStringList dataBefore = TDatabaseChecker(goodPath).TableChecksums();
    const QByteArray badBytes = FileBytes(badPath);
    // The folder listing before the attempt reveals any file the failed attach leaves behind.
    const QStringList filesBefore = FolderListing(Dir->path());

    // replace edits the fetched copy of the expected text, putting in the path actually tried,
    // three blanks in the blanks row.
    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(badPath, GeneratorTargets[1].Link); }),
             expectedError.replace(QLatin1String("%1"), badPath));
    // The attempt neither writes to what it found nor leaves a file behind.
    QCOMPARE(FileBytes(badPath), badBytes);
    QCOMPARE(FolderListing(Dir->path()), filesBefore);
    // The same TGeneratorReset must still work on a good path right after a failed attach.
    Reset.ResetGenerator(goodPath, GeneratorTargets[1].Link);

    TDatabaseChecker checker(goodPath);
    // Only target 1 moves, and the table data stays as it was before the reset.
    QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsWithOnly(1));
    QCOMPARE(checker.TableChecksums(), dataBefore);
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorReset::missingObjectKeepsGenerator_data()
{
    QTest::addColumn<bool>("tablePresent");
    QTest::addColumn<bool>("generatorsPresent");
    QTest::addColumn<QString>("expectedError");

    // Table 5 is left out of the schema, so the engine reports IMMAGINI as an unknown table.
    QTest::newRow("missing table")
        << false << true
        << "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-IMMAGINI\n-At line 1, "
           "column 25";
    // With no generators in the schema, the engine rejects the request that reads IMG_ID_GEN.
    QTest::newRow("missing generator")
        << true << false
        << "invalid request BLR at offset 100\n-generator IMG_ID_GEN is not defined";
}

void TestGeneratorReset::missingObjectKeepsGenerator()
{
    QFETCH(bool, tablePresent);
    QFETCH(bool, generatorsPresent);
    QFETCH(QString, expectedError);
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[5].Present = tablePresent;
    schema.GeneratorsPresent = generatorsPresent;
    const QString path = NewDatabase(schema);

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(path, GeneratorTargets[5].Link); }), expectedError);

    TDatabaseChecker checker(path);
    // The generator's value can only be read back when the generators exist.
    if (generatorsPresent)
        QCOMPARE(checker.GeneratorValue(QStringLiteral("img_id_gen")), Untouched);
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorReset::fullRunStopsAtMissingTable()
{
    TFixtureSchema schema = TFixtureSchema::Standard();
    // Table 3 is left out, so a full run fails when it reaches that target.
    schema.Tables[3].Present = false;
    const QString path = NewDatabase(schema);

    QCOMPARE(ErrorOf([&] { Reset.ResetAllGenerators(path, ClinicLinks()); }),
             "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-CONTAB\n-At line 1, "
             "column 25");

    TDatabaseChecker checker(path);
    // Targets 0, 1 and 2 were reset before the run stopped at target 3, and the ones after it keep
    // their starting value.
    QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(2));
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorReset::twoSingleResetsEachAttachAndDetach()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());

    // isql with an empty input script attaches and leaves, so exit code 0 shows that this process
    // had detached after each reset.
    for (int index : {2, 6}) {
        Reset.ResetGenerator(path, GeneratorTargets[index].Link);
        // Embedded Firebird opens the file for one process only: another
        // process gets in only when this one has detached completely.
        QCOMPARE(QProcess::execute(QStringLiteral("isql-fb"),
                                   {QStringLiteral("-q"), QStringLiteral("-b"),
                                    QStringLiteral("-i"), QStringLiteral("/dev/null"), path}),
                 0);
    }

    TDatabaseChecker checker(path);
    TGeneratorValues expected{};
    expected.fill(Untouched);
    expected[2] = TFixtureSchema::StandardMaximum(2);
    expected[6] = TFixtureSchema::StandardMaximum(6);
    // Only targets 2 and 6 moved, each to its own table's maximum.
    QCOMPARE(checker.GeneratorValues(), expected);
}

// A link found in the catalogue names a table, a column and a generator
// that were created quoted, in mixed case and with a blank; beside them lies
// the table that the same names unquoted would reach, with a larger key.
void TestGeneratorReset::linkWithQuotedNames()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());
    {
        TAttachment attachment(path, ClinicLogin());
        // The new tables and the sequence are committed before any row uses them.
        TTransaction definitions(attachment, TTransactionKind::ReadWrite);
        for (const char *statement :
             {R"(create table "Ordini" ("Id" integer))", "create table ordini (id integer)",
              R"(create sequence "Gen ordini")"})
            ExecuteStatement(attachment, definitions, QString::fromLatin1(statement));
        definitions.Commit();
        TTransaction rows(attachment, TTransactionKind::ReadWrite);
        // "Ordini" holds 42 and 5, and the unquoted ordini holds 900. A reset that dropped the
        // quotes would land on 900 instead of 42.
        for (const char *statement :
             {R"(insert into "Ordini" values (42))", R"(insert into "Ordini" values (5))",
              "insert into ordini values (900)"})
            ExecuteStatement(attachment, rows, QString::fromLatin1(statement));
        rows.Commit();
        // Detached before the reset, which then has the file to itself.
        attachment.Detach();
    }
    // Table, column, generator, source and trigger name, each with its quotes already removed.
    const TGeneratorLink link{QStringLiteral("Ordini"), QStringLiteral("Id"),
                              QStringLiteral("Gen ordini"), TLinkSource::Trigger,
                              QStringLiteral("ORDINI_BI")};

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(path, link); }), QString());

    // The generator is read with its quotes, and holds 42, the largest key of "Ordini" only.
    QCOMPARE(TDatabaseChecker(path).GeneratorValue(QStringLiteral(R"("Gen ordini")")), 42);
    // An independent check of the same link must see the generator aligned at 42, with an
    // increment of 1.
    const QList<TLinkState> states = TGeneratorCheck().CheckGenerators(path, {link});
    QCOMPARE(states.size(), 1);
    QCOMPARE(states[0].Error, QString());
    QCOMPARE(states[0].Value, 42);
    QCOMPARE(states[0].Increment, 1);
    QCOMPARE(states[0].Maximum, 42);
}

// Dialect 1 stores NUMERIC(18,0) as a double: whole keys below 2^53 are
// exact, a larger one may have been rounded when it was stored.
void TestGeneratorReset::dialectOneDatabase_data()
{
    QTest::addColumn<QString>("largestKey");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("numeric(18,0) key below 2^53") << "100" << QString();
    // Stored as a double, 9007199254740995 reads back as 9007199254740996, which the message
    // shows. The reset refuses it.
    QTest::newRow("numeric(18,0) key above 2^53")
        << "9007199254740995"
        << "Il valore massimo di ANAGRAFICA.CODICE_CLIENTE (9007199254740996) è un numero a "
           "virgola mobile troppo grande per essere letto in modo esatto: il generatore "
           "cod_an_gen non è stato modificato";
}

void TestGeneratorReset::dialectOneDatabase()
{
    QFETCH(QString, largestKey);
    QFETCH(QString, expectedError);
    TFixtureSchema schema = TFixtureSchema::Standard();
    // Dialect 1, and target 0's table with a numeric(18,0) key holding 1 and the row's largest
    // key.
    schema.Dialect = 1;
    schema.Tables[0] = {true, QStringLiteral("numeric(18,0)"), {QStringLiteral("1"), largestKey}};
    const QString path = NewDatabase(schema);

    QCOMPARE(ErrorOf([&] { Reset.ResetAllGenerators(path, ClinicLinks()); }), expectedError);

    // UpTo(-1) resets nothing: the failing full run stops at target 0. On success all targets are
    // reset, and target 0 takes the row's key.
    TGeneratorValues expected = TFixtureSchema::StandardGeneratorsUpTo(
        expectedError.isEmpty() ? GeneratorTargetCount - 1 : -1);
    if (expectedError.isEmpty())
        expected[0] = largestKey.toLongLong();
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(), expected);
}

void TestGeneratorReset::pendingChangesOfAnotherConnection_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("committedWithRetaining");
    QTest::addColumn<int>("index"); // -1: the full run
    QTest::addColumn<QString>("expectedError");

    // The program's refusal when another connection has uncommitted changes in clinica, target 1's
    // table.
    const QString refused = QStringLiteral(
        "La tabella clinica ha modifiche non ancora confermate da un'altra connessione: il "
        "generatore cod_clin_gen non è stato modificato. Riprovare quando saranno confermate o "
        "annullate.");
    const QString insert = QStringLiteral("insert into clinica (autoid) values (900)");
    QTest::newRow("insert above the maximum") << insert << false << 1 << refused;
    QTest::newRow("key raised by an update")
        << "update clinica set autoid = 900 where autoid = 1" << false << 1 << refused;
    // A pending insert into another table does not stop clinica's reset.
    QTest::newRow("insert into another table")
        << "insert into contab (autoid) values (900)" << false << 1 << QString();
    QTest::newRow("insert above the maximum, full run") << insert << false << -1 << refused;
    // A program that commits with "retaining" keeps its transaction open for
    // its whole life; its rows are committed all the same.
    QTest::newRow("insert committed with retaining") << insert << true << 1 << QString();
}

// Another attachment holds an open transaction with a change the reset cannot
// see. Once that transaction commits, the next reset lands on the new maximum.
void TestGeneratorReset::pendingChangesOfAnotherConnection()
{
    QFETCH(QString, change);
    QFETCH(bool, committedWithRetaining);
    QFETCH(int, index);
    QFETCH(QString, expectedError);
    const QString path = NewDatabase(TFixtureSchema::Standard());
    const QStringList dataBefore = TDatabaseChecker(path).TableChecksums();
    // Decides what the final reset must find: 900 when the change touched clinica, the standard
    // maximum otherwise.
    const bool changesClinica = change.contains(QLatin1String("clinica"));
    {
        // Scoped so that the other connection is gone before the final reset and the attachment
        // count.
        TOtherWriter other(path);
        other.Execute(change);
        // Commits the rows while keeping the transaction open.
        if (committedWithRetaining)
            other.CommitRetaining();

        QCOMPARE(ErrorOf([&] {
                     if (index == -1)
                         Reset.ResetAllGenerators(path, ClinicLinks());
                     else
                         Reset.ResetGenerator(path, GeneratorTargets[index].Link);
                 }),
                 expectedError);
        TDatabaseChecker checker(path);
        QCOMPARE(checker.GeneratorValues(),
                 TFixtureSchema::StandardGeneratorsBesideWriter(index, !expectedError.isEmpty(),
                                                                committedWithRetaining));
        // After a retaining commit the other connection's row is really there, so the data
        // checksums match only when nothing was committed.
        if (!committedWithRetaining)
            QCOMPARE(checker.TableChecksums(), dataBefore);

        // Once committed, the change is visible, and the reset after this block lands on it.
        other.Commit();
    }

    Reset.ResetGenerator(path, GeneratorTargets[1].Link);
    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_clin_gen")),
             changesClinica ? 900 : TFixtureSchema::StandardMaximum(1));
    QCOMPARE(checker.OtherAttachments(), 0);
}

// The other connection commits while the reset waits on its row: the reset
// goes on and takes the committed key, within the lock timeout.
void TestGeneratorReset::pendingInsertCommittedWhileResetWaits()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());
    TOtherWriter other(path);
    other.Execute(QStringLiteral("insert into clinica (autoid) values (900)"));
    // Commits the pending insert about a second from now, while the reset is waiting on that row.
    TDelayedCommit commit(other, std::chrono::seconds(1));

    const QString error = ErrorOf([&] { Reset.ResetGenerator(path, GeneratorTargets[1].Link); });

    // Taken before Join, so it marks when the reset returned, not when the commit thread ended.
    const qint64 returnedMs = commit.NowMs();
    commit.Join();
    QCOMPARE(error, QString());
    // A negative gap would mean the reset returned before the commit began. A gap at or past the
    // lock timeout would mean it timed out instead of going on.
    const qint64 afterCommitMs = returnedMs - commit.StartMs();
    QVERIFY2(
        afterCommitMs >= 0 && afterCommitMs < qint64{LockTimeoutSeconds} * 1000,
        qPrintable(QStringLiteral("returned %1 ms after the commit began").arg(afterCommitMs)));
    QCOMPARE(TDatabaseChecker(path).GeneratorValue(QStringLiteral("cod_clin_gen")), 900);
}

void TestGeneratorReset::generatorAboveItsTable_data()
{
    QTest::addColumn<QString>("change"); // another connection's, left open; empty: none
    QTest::addColumn<bool>("lowered");

    QTest::newRow("no other connection") << QString() << true;
    QTest::newRow("a writer of another table")
        << QStringLiteral("insert into contab (autoid) values (900)") << true;
    // Its transaction stays open: a key it took may still be on its way.
    QTest::newRow("a program that committed with retaining")
        << QStringLiteral("insert into clinica (autoid) values (300)") << false;
}

// A generator above its table's largest key is lowered to it only while no
// other connection writes to the table; else it stays where it is, which
// leaves a gap and no collision, and the reset says the value it holds.
void TestGeneratorReset::generatorAboveItsTable()
{
    QFETCH(QString, change);
    QFETCH(bool, lowered);
    // Above the standard maximum, so the generator starts ahead of its table.
    constexpr qint64 above = 500;
    const QString path = NewDatabase(TFixtureSchema::Standard());
    TOtherWriter other(path);
    // Committed on a connection of its own, which then stays idle.
    other.Execute(QStringLiteral("set generator cod_clin_gen to %1").arg(above));
    other.Commit();
    // This writer stays attached through the whole reset, holding the row's change open.
    TOtherWriter writer(path);
    if (!change.isEmpty()) {
        writer.Execute(change);
        // The change is committed and visible, yet its transaction stays open.
        writer.CommitRetaining();
    }

    // Resets on one attachment and returns one outcome per link, in order.
    const TResetReport report = Reset.ResetOnOneAttachment(path, {GeneratorTargets[1].Link});

    const TLinkState &outcome = report.Outcomes.at(0);
    QCOMPARE(outcome.Error, QString());
    QCOMPARE(outcome.Value, above);
    const qint64 largestKey =
        change.contains(QLatin1String("clinica")) ? 300 : TFixtureSchema::StandardMaximum(1);
    QCOMPARE(outcome.Maximum, largestKey);
    // Lowered to the largest key only when no open writer touches clinica; otherwise it stays at
    // 500, above every key.
    QCOMPARE(outcome.After, lowered ? largestKey : above);
    QCOMPARE(TDatabaseChecker(path).GeneratorValue(QStringLiteral("cod_clin_gen")), *outcome.After);
}

void TestGeneratorReset::pathWithBlanksAndAccents()
{
    // Both the folder and the file name carry a blank and an accented letter.
    QVERIFY(QDir(Dir->path()).mkdir(QStringLiteral("dati clinica \u00e0")));
    const QString path = NewDatabase(TFixtureSchema::Standard(),
                                     QStringLiteral("dati clinica \u00e0/archivio \u00e9.fdb"));

    Reset.ResetGenerator(path, GeneratorTargets[3].Link);

    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_contab_gen")),
             TFixtureSchema::StandardMaximum(3));
}

// The client reads what comes before a ":" as a server's address, and has
// no local form for such a name: the message says why, and what to do.
void TestGeneratorReset::localFileWithColonInItsName()
{
    // The name holds a colon, which the client reads as the end of a server's address.
    const QString path = Dir->filePath(QStringLiteral("clinica 2024-05-01 12:30.fdb"));
    // The file is a valid database, so any error comes from its name alone.
    QVERIFY(QFile::rename(NewDatabase(TFixtureSchema::Standard()), path));

    const QString error = ErrorOf([&] { Reset.ResetGenerator(path, GeneratorTargets[1].Link); });

    // The engine's network error comes first, then the program's explanation after a newline.
    QVERIFY2(error.startsWith(QStringLiteral("Unable to complete network request to host ")),
             qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral(
                 "\nIl nome del file contiene \":\", che Firebird legge come l'indirizzo di un "
                 "server: rinominare il file, o copiarlo, con un nome senza \":\".")),
             qPrintable(error));
}

// In single-user shutdown a database takes one attachment only. Each target
// attaches on its own, so the full run works there; whatever else the run
// holds open must not take that one place first.
void TestGeneratorReset::fullRunOnSingleUserDatabase()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());
    // Runs gfix as SYSDBA on the database with the given mode and returns its exit code.
    const auto gfix = [&](const QStringList &mode) {
        return QProcess::execute(QStringLiteral("gfix"),
                                 QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} +
                                     mode + QStringList{path});
    };
    // Forces single-user shutdown at once, with a wait of 0.
    QCOMPARE(gfix({QStringLiteral("-shut"), QStringLiteral("single"), QStringLiteral("-force"),
                   QStringLiteral("0")}),
             0);

    const QString error = ErrorOf([&] { Reset.ResetAllGenerators(path, ClinicLinks()); });

    // Brought back online before the first comparison, which returns from the test on failure, so
    // the database is not left shut down.
    QCOMPARE(gfix({QStringLiteral("-online")}), 0);
    QCOMPARE(error, QString());
    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1));
    QCOMPARE(checker.OtherAttachments(), 0);
}

QTEST_GUILESS_MAIN(TestGeneratorReset)
#include "tst_generator_reset.moc"
