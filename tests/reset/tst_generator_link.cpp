#include "DatabaseFacts.h"
#include "GeneratorLink.h"
#include "SqlText.h"

#include <QTest>

Q_DECLARE_METATYPE(TLinkSource)

// How a link's names reach the server: the clinic's as its schema script
// wrote them, any other as the catalogue holds them, quoted where the
// statement would otherwise fold them to capitals or misread them.
class TestGeneratorLink : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
};

void TestGeneratorLink::names_data()
{
    QTest::addColumn<TLinkSource>("source");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<unsigned>("dialect");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("catalogueTable");

    QTest::newRow("clinic schema, lower case")
        << TLinkSource::ClinicSchema << "clinica"
        << "autoid" << 3U << "select max(autoid) from clinica"
        << "CLINICA";
    QTest::newRow("trigger, mixed case") << TLinkSource::Trigger << "Ordini"
                                         << "Id" << 3U << R"(select max("Id") from "Ordini")"
                                         << "Ordini";
    QTest::newRow("identity, capitals") << TLinkSource::IdentityColumn << "ORDINI"
                                        << "ID" << 3U << R"(select max("ID") from "ORDINI")"
                                        << "ORDINI";
    QTest::newRow("trigger, quotes and blanks")
        << TLinkSource::Trigger << R"(Righe "vecchie")"
        << "it's" << 3U << R"(select max("it's") from "Righe ""vecchie""")"
        << R"(Righe "vecchie")";
    // Dialect 1 has no quoted names: a double quote opens a text there.
    QTest::newRow("trigger, dialect 1") << TLinkSource::Trigger << "ORDINI"
                                        << "ID" << 1U << "select max(ID) from ORDINI"
                                        << "ORDINI";
}

void TestGeneratorLink::names()
{
    QFETCH(TLinkSource, source);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(unsigned, dialect);
    QFETCH(QString, read);
    QFETCH(QString, catalogueTable);
    const TGeneratorLink link{table, column, QStringLiteral("gen"), source, {}};

    QCOMPARE(KeyMaximumStatement(link, dialect), read);
    QCOMPARE(CatalogueName(link, link.TableName), catalogueTable);
}

QTEST_GUILESS_MAIN(TestGeneratorLink)
#include "tst_generator_link.moc"
