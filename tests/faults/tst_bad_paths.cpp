#include "DatabaseChecker.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "ResetTestSupport.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Paths as a user may type or paste them, in a folder that holds the
// database clinica.fdb. A path either names a database of its own, created
// under exactly that name, or names nothing: then the client's message must
// come back, and no trimming or splitting of the text may lead the reset to
// clinica.fdb instead. No attempt may leave a file behind.
class TestBadPaths : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pathReachesOnlyTheFileItNames_data();
    void pathReachesOnlyTheFileItNames();

private:
    std::unique_ptr<QTemporaryDir> Dir;
    TGeneratorReset Reset;
};

namespace
{

constexpr int LongPathLength = 4096;

const QString MissingFile = QStringLiteral("I/O error during \"open\" operation for file \"%1\"\n-"
                                           "Error while trying to open file\n-"
                                           "No such file or directory");

// %1 is the folder, %2 the padding that brings the path to its length: whole
// units, then the unit's last character repeated.
QString PathFrom(const QString &pattern, const QString &folder, const QString &paddingUnit)
{
    const QString unpadded = QString(pattern).replace(QLatin1String("%1"), folder);
    if (paddingUnit.isEmpty())
        return QString(unpadded).remove(QLatin1String("%2"));
    const qsizetype paddingLength = LongPathLength - (unpadded.size() - 2);
    QString padding;
    while (padding.size() + paddingUnit.size() <= paddingLength)
        padding += paddingUnit;
    padding += QString(paddingLength - padding.size(), paddingUnit.back());
    return QString(unpadded).replace(QLatin1String("%2"), padding);
}

} // namespace

void TestBadPaths::init()
{
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
}

void TestBadPaths::pathReachesOnlyTheFileItNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("paddingUnit");
    QTest::addColumn<QString>("databaseOfItsOwn"); // created under the path first
    QTest::addColumn<QString>("resetFile");        // the one database the run must reset
    QTest::addColumn<QString>("expectedError");    // %1: the path as the client reports it

    QTest::newRow("4096 characters, naming nothing")
        << "%1%2.fdb"
        << "/cartella" << QString() << QString()
        << "I/O error during \"open\" operation for file \"%1\"\n-Error while trying to open "
           "file\n-File name too long";
    QTest::newRow("4096 characters, naming the database")
        << "%1/%2clinica.fdb"
        << "./" << QString() << "clinica.fdb" << QString();
    QTest::newRow("quotes around the path, as a copied path has them")
        << "\"%1/clinica.fdb\"" << QString() << QString() << QString() << MissingFile;
    QTest::newRow("quotes in a database's name")
        << "%1/l'archivio \"2024\".fdb" << QString() << "l'archivio \"2024\".fdb"
        << "l'archivio \"2024\".fdb" << QString();
    QTest::newRow("semicolon after the name")
        << "%1/clinica.fdb;" << QString() << QString() << QString() << MissingFile;
    QTest::newRow("semicolons in a database's name")
        << "%1/a;b; drop table clinica;.fdb" << QString() << "a;b; drop table clinica;.fdb"
        << "a;b; drop table clinica;.fdb" << QString();
    QTest::newRow("line break after the name")
        << "%1/clinica.fdb\n"
        << QString() << QString() << QString() << MissingFile;
    QTest::newRow("line break in a database's name")
        << "%1/clinica\nbis.fdb" << QString() << "clinica\nbis.fdb"
        << "clinica\nbis.fdb" << QString();
    // A C string ends at the NUL: what follows it would be dropped silently.
    QTest::newRow("NUL after the name")
        << QStringLiteral("%1/clinica.fdb") + QChar(0) + QStringLiteral("x.fdb") << QString()
        << QString() << QString() << "Il percorso del file contiene un carattere nullo";
}

void TestBadPaths::pathReachesOnlyTheFileItNames()
{
    QFETCH(QString, pattern);
    QFETCH(QString, paddingUnit);
    QFETCH(QString, databaseOfItsOwn);
    QFETCH(QString, resetFile);
    QFETCH(QString, expectedError);
    const QString path = PathFrom(pattern, Dir->path(), paddingUnit);
    if (!paddingUnit.isEmpty())
        QCOMPARE(path.size(), LongPathLength);
    QStringList databases = {QStringLiteral("clinica.fdb")};
    if (!databaseOfItsOwn.isEmpty())
        databases << databaseOfItsOwn;
    QMap<QString, QStringList> dataBefore;
    for (const QString &database : databases) {
        CreateFixtureDatabase(Dir->filePath(database), TFixtureSchema::Standard());
        dataBefore[database] = TDatabaseChecker(Dir->filePath(database)).TableChecksums();
    }
    const QStringList filesBefore = FolderListing(Dir->path());

    QCOMPARE(ErrorOf([&] { Reset.ResetAllGenerators(path, ClinicLinks()); }),
             expectedError.replace(QLatin1String("%1"), path));

    QCOMPARE(FolderListing(Dir->path()), filesBefore);
    for (const QString &database : databases) {
        TDatabaseChecker checker(Dir->filePath(database));
        const int lastReset = database == resetFile ? GeneratorTargetCount - 1 : -1;
        QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(lastReset));
        QCOMPARE(checker.TableChecksums(), dataBefore[database]);
        QCOMPARE(checker.OtherAttachments(), 0);
    }
}

QTEST_GUILESS_MAIN(TestBadPaths)
#include "tst_bad_paths.moc"
