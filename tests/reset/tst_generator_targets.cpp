/*
 * Checks the fixed table of generator targets that the reset works on. A data-driven test pins
 * down each entry's caption, the statement that reads its largest key and the prefix of the
 * statement that sets its generator. It also checks that the key-maximum statement built from the
 * entry's link gives the same read, and that the clinic link list holds the same links in the same
 * order. A separate test checks that the selector shows the captions in index order.
 */
#include "DatabaseFacts.h"
#include "GeneratorTargets.h"

#include <QTest>

class TestGeneratorTargets : public QObject
{
    Q_OBJECT

private slots:
    void rowsAreExact_data();
    void rowsAreExact();
    void selectorListsCaptionsInIndexOrder();
};

// One row per target, keyed by its index 0 to 6, so that a target added, dropped or moved breaks a
// row here.
void TestGeneratorTargets::rowsAreExact_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("readStatement");
    QTest::addColumn<QString>("writePrefix");

    QTest::newRow("Anagrafica") << 0 << "Anagrafica"
                                << "select max(CODICE_CLIENTE) from ANAGRAFICA"
                                << "SET GENERATOR cod_an_gen TO ";
    QTest::newRow("Clinica") << 1 << "Clinica"
                             << "select max(autoid) from clinica"
                             << "SET GENERATOR cod_clin_gen TO ";
    QTest::newRow("SClinica") << 2 << "SClinica"
                              << "select max(simb_id) from sclinica"
                              << "SET GENERATOR SIMB_ID_GEN TO ";
    // The caption's accented letter is written as a Unicode escape, so the comparison does not
    // depend on the encoding of the source file.
    QTest::newRow("Contabilità") << 3 << "Contabilit\u00e0"
                                 << "select max(autoid) from contab"
                                 << "SET GENERATOR cod_contab_gen TO ";
    QTest::newRow("Note") << 4 << "Note"
                          << "select max(id_note) from note"
                          << "SET GENERATOR cod_id_note TO ";
    QTest::newRow("Immagini") << 5 << "Immagini"
                              << "select max(autoid) from immagini"
                              << "SET GENERATOR img_id_gen TO ";
    QTest::newRow("Documenti") << 6 << "Documenti"
                               << "select max(iddoc) from documenti"
                               << "SET GENERATOR doc_id_gen TO ";
}

void TestGeneratorTargets::rowsAreExact()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, readStatement);
    QFETCH(QString, writePrefix);

    // The index indexes GeneratorTargets directly, so a table shorter than seven entries fails
    // here, not in a comparison.
    const TGeneratorTarget &target = GeneratorTargets[index];
    QCOMPARE(target.Caption, caption);
    QCOMPARE(target.ReadStatement, readStatement);
    QCOMPARE(target.WritePrefix, writePrefix);
    // The reset reads with the same statement, in every dialect.
    QCOMPARE(KeyMaximumStatement(target.Link, 3), readStatement);
    QCOMPARE(KeyMaximumStatement(target.Link, 1), readStatement);
    // Ties GeneratorTargets to ClinicLinks: both lists must hold the same link at each index.
    QCOMPARE(ClinicLinks().at(index), target.Link);
}

void TestGeneratorTargets::selectorListsCaptionsInIndexOrder()
{
    // The order must match the rows above, because the selector's position becomes the index into
    // GeneratorTargets.
    QCOMPARE(GeneratorTargetCaptions(),
             QStringList({"Anagrafica", "Clinica", "SClinica", "Contabilit\u00e0", "Note",
                          "Immagini", "Documenti"}));
}

QTEST_GUILESS_MAIN(TestGeneratorTargets)
#include "tst_generator_targets.moc"
