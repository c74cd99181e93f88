#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "ResetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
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
    void dialectOneDatabase();
    void pendingChangesOfAnotherConnection_data();
    void pendingChangesOfAnotherConnection();
    void pathWithBlanksAndAccents();
    void fullRunOnSingleUserDatabase();

private:
    QString NewDatabase(const TFixtureSchema &schema,
                        const QString &fileName = QStringLiteral("clinica.fdb"));

    std::unique_ptr<QTemporaryDir> Dir;
    TGeneratorReset Reset;
};

namespace
{

constexpr qint64 Untouched = TFixtureSchema::GeneratorStart;

TGeneratorValues OnlyReset(int index)
{
    TGeneratorValues values = TFixtureSchema::StandardGeneratorsUpTo(-1);
    values[index] = TFixtureSchema::StandardMaximum(index);
    return values;
}

// The contents of a file; nothing for a directory or a missing file.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestGeneratorReset::init()
{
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
    for (int index = 0; index < GeneratorTargetCount; ++index)
        QTest::newRow(qPrintable(GeneratorTargets[index].Caption)) << index;
}

void TestGeneratorReset::eachTargetLandsOnItsOwnMaximum()
{
    QFETCH(int, index);
    const QString path = NewDatabase(TFixtureSchema::Standard());

    Reset.ResetGenerator(path, index);

    TGeneratorValues expected{};
    expected.fill(Untouched);
    expected[index] = TFixtureSchema::StandardMaximum(index);
    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValues(), expected);
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorReset::fullRunResetsAllSeven()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());

    Reset.ResetAllGenerators(path);

    TDatabaseChecker checker(path);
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

    QTest::newRow("empty table") << "integer" << QStringList() << qint64(0) << QString();
    QTest::newRow("negative maximum")
        << "integer" << QStringList({"-9", "-5"}) << qint64(-5) << QString();
    QTest::newRow("bigint above 2^31") << "bigint" << QStringList({"1", "5000000001", "2147483648"})
                                       << qint64(5000000001) << QString();
    QTest::newRow("largest bigint") << "bigint" << QStringList({"9223372036854775807"})
                                    << qint64(9223372036854775807) << QString();
    QTest::newRow("smallint") << "smallint" << QStringList({"3", "12"}) << qint64(12) << QString();
    QTest::newRow("whole scaled numeric")
        << "numeric(10,2)" << QStringList({"12.00", "4.50"}) << qint64(12) << QString();
    QTest::newRow("fraction") << "numeric(10,2)" << QStringList({"3.50"}) << Untouched
                              << "Il valore massimo di note.id_note non è un numero intero: 3.5";
    QTest::newRow("text key, whose max is not numeric")
        << "varchar(10)" << QStringList({"'9'", "'10'"}) << Untouched
        << "Il valore massimo di note.id_note non è un numero intero: 9";
}

void TestGeneratorReset::keyValues()
{
    QFETCH(QString, keyType);
    QFETCH(QStringList, keys);
    QFETCH(qint64, expectedGenerator);
    QFETCH(QString, expectedError);
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[4] = {true, keyType, keys};
    const QString path = NewDatabase(schema);

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(path, 4); }), expectedError);

    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_id_note")), expectedGenerator);
    QCOMPARE(checker.OtherAttachments(), 0);
}

// An empty path and an impossible index are refused before any attach: the
// file named with them does not exist, so an attach would give another message.
void TestGeneratorReset::refusedBeforeAttaching_data()
{
    QTest::addColumn<bool>("emptyPath");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("empty path") << true << 1 << "Scegliere un file";
    QTest::newRow("empty path, full run") << true << -1 << "Scegliere un file";
    QTest::newRow("index 7") << false << 7 << "Tabella non valida: 7";
    QTest::newRow("negative index") << false << -3 << "Tabella non valida: -3";
}

void TestGeneratorReset::refusedBeforeAttaching()
{
    QFETCH(bool, emptyPath);
    QFETCH(int, index);
    QFETCH(QString, expectedError);
    const QString path = emptyPath ? QString() : Dir->filePath(QStringLiteral("missing.fdb"));

    const QString error = ErrorOf([&] {
        if (index == -1)
            Reset.ResetAllGenerators(path);
        else
            Reset.ResetGenerator(path, index);
    });

    QCOMPARE(error, expectedError);
}

void TestGeneratorReset::badDatabaseThenGoodPathWorks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("missing file") << "missing"
                                  << "I/O error during \"open\" operation for file \"%1\" - "
                                     "Error while trying to open file - No such file or directory";
    QTest::newRow("empty file") << "empty"
                                << "I/O error during \"read\" operation for file \"%1\" - "
                                   "File size is less than expected";
    QTest::newRow("random bytes") << "random"
                                  << "file %1 is not a valid database";
    QTest::newRow("database cut to half its size")
        << "truncated"
        << "I/O error during \"read\" operation for file \"%1\" - "
           "File size is less than expected";
    QTest::newRow("directory") << "directory"
                               << "I/O error during \"read\" operation for file \"%1\" - "
                                  "Error while trying to read from file - Is a directory";
    // The client trims the name before it reports it.
    QTest::newRow("blanks only") << "blanks"
                                 << "I/O error during \"open\" operation for file \"\" - "
                                    "Error while trying to open file - No such file or directory";
}

void TestGeneratorReset::badDatabaseThenGoodPathWorks()
{
    QFETCH(QString, kind);
    QFETCH(QString, expectedError);
    QString badPath = Dir->filePath(kind + QStringLiteral(".fdb"));
    if (kind == QLatin1String("empty") || kind == QLatin1String("random")) {
        QFile file(badPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("random")) {
            QByteArray bytes(qsizetype(64) * 1024, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                                  bytes.size() / 4);
            file.write(bytes);
        }
    } else if (kind == QLatin1String("truncated")) {
        QFile whole(NewDatabase(TFixtureSchema::Standard(), QStringLiteral("whole.fdb")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile file(badPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(whole.read(whole.size() / 2));
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(badPath));
    } else if (kind == QLatin1String("blanks")) {
        badPath = QStringLiteral("   ");
    }
    const QString goodPath = NewDatabase(TFixtureSchema::Standard());
    const QStringList dataBefore = TDatabaseChecker(goodPath).TableChecksums();
    const QByteArray badBytes = FileBytes(badPath);
    const QStringList filesBefore = FolderListing(Dir->path());

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(badPath, 1); }),
             expectedError.replace(QLatin1String("%1"), badPath));
    // The attempt neither writes to what it found nor leaves a file behind.
    QCOMPARE(FileBytes(badPath), badBytes);
    QCOMPARE(FolderListing(Dir->path()), filesBefore);
    Reset.ResetGenerator(goodPath, 1);

    TDatabaseChecker checker(goodPath);
    QCOMPARE(checker.GeneratorValues(), OnlyReset(1));
    QCOMPARE(checker.TableChecksums(), dataBefore);
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorReset::missingObjectKeepsGenerator_data()
{
    QTest::addColumn<bool>("tablePresent");
    QTest::addColumn<bool>("generatorsPresent");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("missing table")
        << false << true
        << "Dynamic SQL Error - SQL error code = -204 - Table unknown - IMMAGINI - At line 1, "
           "column 25";
    QTest::newRow("missing generator")
        << true << false
        << "unsuccessful metadata update - SET GENERATOR IMG_ID_GEN failed - Sequence IMG_ID_GEN "
           "not found";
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

    QCOMPARE(ErrorOf([&] { Reset.ResetGenerator(path, 5); }), expectedError);

    TDatabaseChecker checker(path);
    if (generatorsPresent)
        QCOMPARE(checker.GeneratorValue(QStringLiteral("img_id_gen")), Untouched);
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorReset::fullRunStopsAtMissingTable()
{
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[3].Present = false;
    const QString path = NewDatabase(schema);

    QCOMPARE(ErrorOf([&] { Reset.ResetAllGenerators(path); }),
             "Dynamic SQL Error - SQL error code = -204 - Table unknown - CONTAB - At line 1, "
             "column 25");

    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(2));
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorReset::twoSingleResetsEachAttachAndDetach()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());

    for (int index : {2, 6}) {
        Reset.ResetGenerator(path, index);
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
    QCOMPARE(checker.GeneratorValues(), expected);
}

void TestGeneratorReset::dialectOneDatabase()
{
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Dialect = 1;
    // Dialect 1 stores NUMERIC(18,0) as a double.
    schema.Tables[0].KeyType = QStringLiteral("numeric(18,0)");
    const QString path = NewDatabase(schema);

    Reset.ResetAllGenerators(path);

    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1));
}

void TestGeneratorReset::pendingChangesOfAnotherConnection_data()
{
    QTest::addColumn<QString>("pendingChange");
    QTest::addColumn<int>("index"); // -1: the full run
    QTest::addColumn<QString>("expectedError");

    const QString refused = QStringLiteral(
        "La tabella clinica ha modifiche non ancora confermate da un'altra connessione: il "
        "generatore cod_clin_gen non è stato modificato. Riprovare quando saranno confermate o "
        "annullate.");
    QTest::newRow("insert above the maximum")
        << "insert into clinica (autoid) values (900)" << 1 << refused;
    QTest::newRow("key raised by an update")
        << "update clinica set autoid = 900 where autoid = 1" << 1 << refused;
    QTest::newRow("insert into another table")
        << "insert into contab (autoid) values (900)" << 1 << QString();
    QTest::newRow("insert above the maximum, full run")
        << "insert into clinica (autoid) values (900)" << -1 << refused;
}

// Another attachment holds an open transaction with a change the reset cannot
// see. Once that transaction commits, the next reset lands on the new maximum.
void TestGeneratorReset::pendingChangesOfAnotherConnection()
{
    QFETCH(QString, pendingChange);
    QFETCH(int, index);
    QFETCH(QString, expectedError);
    const QString path = NewDatabase(TFixtureSchema::Standard());
    const QStringList dataBefore = TDatabaseChecker(path).TableChecksums();
    {
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QVERIFY(other.transaction());
        QVERIFY(QSqlQuery(other).exec(pendingChange));

        QCOMPARE(ErrorOf([&] {
                     if (index == -1)
                         Reset.ResetAllGenerators(path);
                     else
                         Reset.ResetGenerator(path, index);
                 }),
                 expectedError);
        // A refusal of target 1 leaves it alone, and ends a full run after target 0.
        TGeneratorValues expectedWhileOpen =
            TFixtureSchema::StandardGeneratorsUpTo(index == -1 ? 0 : -1);
        if (expectedError.isEmpty())
            expectedWhileOpen =
                index == -1 ? TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1)
                            : OnlyReset(index);
        TDatabaseChecker checker(path);
        QCOMPARE(checker.GeneratorValues(), expectedWhileOpen);
        QCOMPARE(checker.TableChecksums(), dataBefore);

        QVERIFY(other.commit());
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    Reset.ResetGenerator(path, 1);
    const qint64 committedMaximum =
        pendingChange.contains(QLatin1String("clinica")) ? 900 : TFixtureSchema::StandardMaximum(1);
    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_clin_gen")), committedMaximum);
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestGeneratorReset::pathWithBlanksAndAccents()
{
    QVERIFY(QDir(Dir->path()).mkdir(QStringLiteral("dati clinica \u00e0")));
    const QString path = NewDatabase(TFixtureSchema::Standard(),
                                     QStringLiteral("dati clinica \u00e0/archivio \u00e9.fdb"));

    Reset.ResetGenerator(path, 3);

    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValue(QStringLiteral("cod_contab_gen")),
             TFixtureSchema::StandardMaximum(3));
}

// In single-user shutdown a database takes one attachment only. Each target
// attaches on its own, so the full run works there; whatever else the run
// holds open must not take that one place first.
void TestGeneratorReset::fullRunOnSingleUserDatabase()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());
    const auto gfix = [&](const QStringList &mode) {
        return QProcess::execute(QStringLiteral("gfix"),
                                 QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} +
                                     mode + QStringList{path});
    };
    QCOMPARE(gfix({QStringLiteral("-shut"), QStringLiteral("single"), QStringLiteral("-force"),
                   QStringLiteral("0")}),
             0);

    const QString error = ErrorOf([&] { Reset.ResetAllGenerators(path); });

    QCOMPARE(gfix({QStringLiteral("-online")}), 0);
    QCOMPARE(error, QString());
    TDatabaseChecker checker(path);
    QCOMPARE(checker.GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1));
    QCOMPARE(checker.OtherAttachments(), 0);
}

QTEST_GUILESS_MAIN(TestGeneratorReset)
#include "tst_generator_reset.moc"
