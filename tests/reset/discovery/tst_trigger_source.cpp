/*
 * Checks ReadTriggerSource, which reads a trigger body and reports the generators it assigns to
 * NEW columns, with the step each GEN_ID writes, the other uses, the reads of the current value,
 * the columns written and rewritten, and whether it runs EXECUTE STATEMENT. Each data function
 * feeds source text in the shapes listed by its row names, and the matching test compares the
 * reported TTriggerReading fields one by one. FiresBeforeInsert is checked separately against raw
 * trigger type numbers, which must yield true only for types that include a before-insert.
 */
#include "TriggerSource.h"
#include "TriggerType.h"

#include <QTest>

using TAssignments = QList<TGeneratorAssignment>;
// Registers the list alias so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(TAssignments)

// Trigger bodies in the shapes that real schemas hold them, read as the
// engine reads them.
class TestTriggerSource : public QObject
{
    Q_OBJECT

private slots:
    void readsGeneratorUses_data();
    void readsGeneratorUses();
    void readsWhatTheRowReceives_data();
    void readsWhatTheRowReceives();
    void decodesBeforeInsert_data();
    void decodesBeforeInsert();
};

namespace
{

constexpr TGeneratorStep byOne{TGeneratorStep::TKind::Literal, 1};
constexpr TGeneratorStep declared{};

} // namespace

// A row gives the trigger source and, for it, the expected direct assignments as (column,
// generator, step), the generators used in any other way, those only read, and the EXECUTE
// STATEMENT flag.
void TestTriggerSource::readsGeneratorUses_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TAssignments>("assignments");
    QTest::addColumn<QStringList>("otherUses");
    QTest::addColumn<QStringList>("onlyRead");
    QTest::addColumn<bool>("executesStatement");

    const TGeneratorStep byOne{TGeneratorStep::TKind::Literal, 1};
    const TGeneratorStep declared{};
    // Builds a single assignment; leaving the step out, or passing a default step, gives a literal
    // step of 1.
    const auto one = [byOne](const char *column, const char *generator, TGeneratorStep step = {}) {
        return TAssignments{{QString::fromUtf8(column), QString::fromUtf8(generator),
                             step == TGeneratorStep{} ? byOne : step}};
    };
    QTest::newRow("GEN_ID under IS NULL")
        << "AS\nBEGIN\n  IF (NEW.ID IS NULL) THEN\n    NEW.ID = GEN_ID(GEN_CLIENTI_ID, 1);\nEND"
        << one("ID", "GEN_CLIENTI_ID") << QStringList() << QStringList() << false;
    // Unquoted names come back upper-cased, and NEXT VALUE FOR yields the default step, here
    // called declared, since the statement writes no step.
    QTest::newRow("lower case, NEXT VALUE FOR, IS NULL OR = 0")
        << "as begin if (new.id is null or new.id = 0) then new.id = next value for seq_ordini; "
           "end"
        << TAssignments{{"ID", "SEQ_ORDINI", declared}} << QStringList() << QStringList() << false;
    // A quoted name keeps its case, and each doubled quote inside it is read as one quote.
    QTest::newRow("quoted names keep their case and doubled quotes")
        << R"(AS BEGIN IF (NEW."Id" IS NULL) THEN NEW."Id" = GEN_ID("Gen ""Ordini""", 1); END)"
        << one("Id", "Gen \"Ordini\"") << QStringList() << QStringList() << false;
    // Both comment styles are skipped, and spaces around the dot, the parentheses and the comma do
    // not matter.
    QTest::newRow("spacing and comments between the words")
        << "AS BEGIN\n  /* NEW.X = GEN_ID(G_COMMENTO, 1); */ -- NEW.X = GEN_ID(G_RIGA, 1);\n"
           "  new . codice=gen_id ( g_righe , 1 ) ;\nEND"
        << one("CODICE", "G_RIGHE") << QStringList() << QStringList() << false;
    // Generator calls inside single-quoted strings, and inside the q'{...}' form, are not uses at
    // all.
    QTest::newRow("a generator named in a string is no use")
        << "AS BEGIN NEW.NOTE = 'NEW.ID = GEN_ID(G_STRINGA, 1);'; NEW.ALTRO = q'{GEN_ID(G_Q, 1)}'; "
           "NEW.ID = GEN_ID(G_VERO, 1); END"
        << one("ID", "G_VERO") << QStringList() << QStringList() << false;
    // Here a double-quoted text is treated as a string, not as a quoted name.
    QTest::newRow("a dialect 1 string in double quotes")
        << "AS BEGIN NEW.NOTE = \"GEN_ID(G_STRINGA, 1)\"; NEW.ID = GEN_ID(G_VERO, 1); END"
        << one("ID", "G_VERO") << QStringList() << QStringList() << false;
    // Repeated identical assignments of G_ID to ID, at any depth of nesting or branch, are
    // reported once, in the order each first appears.
    QTest::newRow("several assignments, in blocks and branches")
        << "AS BEGIN IF (NEW.ID IS NULL) THEN BEGIN NEW.ID = GEN_ID(G_ID, 1); END "
           "NEW.PROTOCOLLO = NEXT VALUE FOR G_PROT; IF (NEW.ID < 0) THEN NEW.ID = GEN_ID(G_ID, 1); "
           "ELSE NEW.ID = GEN_ID(G_ID, 1); END"
        << TAssignments{{"ID", "G_ID", byOne}, {"PROTOCOLLO", "G_PROT", declared}} << QStringList()
        << QStringList() << false;
    // COALESCE(NEW.ID, GEN_ID(...)) counts as a plain assignment of the generator to ID.
    QTest::newRow("COALESCE of the column and the generator")
        << "AS BEGIN NEW.ID = COALESCE(NEW.ID, GEN_ID(G_ID, 1)); END" << one("ID", "G_ID")
        << QStringList() << QStringList() << false;
    // A SELECT that puts the generator into :NEW.ID counts the same as a direct assignment.
    QTest::newRow("SELECT ... FROM RDB$DATABASE INTO :NEW.col")
        << "AS BEGIN IF (NEW.ID IS NULL) THEN SELECT GEN_ID(G_ID, 1) FROM RDB$DATABASE INTO "
           ":NEW.ID; END"
        << one("ID", "G_ID") << QStringList() << QStringList() << false;
    // One generator assigned to two columns gives one entry per column.
    QTest::newRow("one generator in two columns")
        << "AS BEGIN NEW.A = GEN_ID(G, 1); NEW.B = GEN_ID(G, 1); END"
        << TAssignments{{"A", "G", byOne}, {"B", "G", byOne}} << QStringList() << QStringList()
        << false;
    // A value reaching the column through a variable is not an assignment; the generator is only
    // an other use.
    QTest::newRow("through a variable")
        << "AS DECLARE VARIABLE V BIGINT; BEGIN V = GEN_ID(G_VAR, 1); NEW.ID = :V; END"
        << TAssignments() << QStringList{"G_VAR"} << QStringList() << false;
    // A generator in a declaration, inside a larger expression, or in an INSERT into another table
    // is only an other use, listed in source order.
    QTest::newRow("in an expression, in a declaration, into another table")
        << "AS DECLARE VARIABLE V BIGINT = NEXT VALUE FOR G_DICH; BEGIN "
           "NEW.ID = GEN_ID(G_ESPR, 1) * 10 + 3; INSERT INTO LOG VALUES (GEN_ID(G_LOG, 1)); END"
        << TAssignments() << QStringList{"G_DICH", "G_ESPR", "G_LOG"} << QStringList() << false;
    // An equals sign inside an IF condition compares and does not assign.
    QTest::newRow("a comparison with NEW.col is no assignment")
        << "AS BEGIN IF (NEW.ID = GEN_ID(G_CONFRONTO, 1)) THEN EXIT; END" << TAssignments()
        << QStringList{"G_CONFRONTO"} << QStringList() << false;
    // GEN_ID with step 0 only reads; G_ID is missing from OnlyRead because it is also assigned
    // with step -1, and its step-0 read into COPIA is not an assignment.
    QTest::newRow("GEN_ID with step 0 only reads")
        << "AS BEGIN NEW.ULTIMO = GEN_ID(G_LETTO, 0); NEW.ID = GEN_ID(G_ID, -1); NEW.COPIA = "
           "GEN_ID(G_ID, 0); END"
        << one("ID", "G_ID", {TGeneratorStep::TKind::Literal, -1}) << QStringList()
        << QStringList{"G_LETTO"} << false;
    // Which way the keys run depends on the step the trigger writes.
    QTest::newRow("GEN_ID's step as written: signs, spaces, a step of ten")
        << "AS BEGIN NEW.ID = GEN_ID(G_ID, - -10); NEW.N = GEN_ID(G_N, +1); NEW.M = "
           "GEN_ID(G_M, - 1); END"
        << TAssignments{{"ID", "G_ID", {TGeneratorStep::TKind::Literal, 10}},
                        {"N", "G_N", byOne},
                        {"M", "G_M", {TGeneratorStep::TKind::Literal, -1}}}
        << QStringList() << QStringList() << false;
    // A step that is a parameter, an expression or a non-integer is reported as Expression with
    // value 0.
    QTest::newRow("a step that is no number written in the source")
        << "AS BEGIN NEW.ID = GEN_ID(G_ID, :PASSO); NEW.N = GEN_ID(G_N, 1 + 1); NEW.M = "
           "GEN_ID(G_M, 1.5); END"
        << TAssignments{{"ID", "G_ID", {TGeneratorStep::TKind::Expression, 0}},
                        {"N", "G_N", {TGeneratorStep::TKind::Expression, 0}},
                        {"M", "G_M", {TGeneratorStep::TKind::Expression, 0}}}
        << QStringList() << QStringList() << false;
    // A generator named inside the dynamic statement's text is not counted; only the flag is set.
    QTest::newRow("EXECUTE STATEMENT")
        << "AS BEGIN EXECUTE STATEMENT 'SELECT GEN_ID(G_DINAMICO, 1) FROM RDB$DATABASE' INTO "
           ":NEW.ID; END"
        << TAssignments() << QStringList() << QStringList() << true;
    // An unclosed comment or string runs to the end of the source, and the assignment read before
    // it is kept.
    QTest::newRow("an unfinished comment and string end the source")
        << "AS BEGIN NEW.ID = GEN_ID(G_ID, 1); /* NEW.X = GEN_ID(G_X, 1); 'a" << one("ID", "G_ID")
        << QStringList() << QStringList() << false;
}

// Each field of the reading is compared on its own, so a failure shows which list differs.
void TestTriggerSource::readsGeneratorUses()
{
    QFETCH(QString, source);
    QFETCH(TAssignments, assignments);
    QFETCH(QStringList, otherUses);
    QFETCH(QStringList, onlyRead);
    QFETCH(bool, executesStatement);

    const TTriggerReading reading = ReadTriggerSource(source);
    QCOMPARE(reading.Assignments, assignments);
    QCOMPARE(reading.OtherUses, otherUses);
    QCOMPARE(reading.OnlyRead, onlyRead);
    QCOMPARE(reading.ExecutesStatement, executesStatement);
}

// What a key column finally holds: a generator's value kept as it is, or a
// value written over the generator's by a later statement.
void TestTriggerSource::readsWhatTheRowReceives_data()
{
    // CurrentValueWrites holds step-0 reads that land in a column; WrittenColumns lists every
    // column the trigger writes, in order; RewrittenColumns lists those written again after a
    // generator's value.
    QTest::addColumn<QString>("source");
    QTest::addColumn<TAssignments>("currentValueWrites");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("rewritten");

    // A literal step of 0, as these step-0 reads are reported.
    const TGeneratorStep kept{TGeneratorStep::TKind::Literal, 0};
    QTest::newRow("the generator's value kept, in a plain and a COALESCE assignment")
        << "AS BEGIN NEW.ULTIMO = GEN_ID(G_LETTO, 0); NEW.COPIA = COALESCE(NEW.COPIA, "
           "GEN_ID(G_COPIA, 0)); END"
        << TAssignments{{"ULTIMO", "G_LETTO", kept}, {"COPIA", "G_COPIA", kept}}
        << QStringList{"ULTIMO", "COPIA"} << QStringList();
    // Writing ID after the generator's value marks it rewritten, whether by an assignment or by a
    // select into it.
    QTest::newRow("the key written again by a later statement")
        << "AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G, 1); NEW.ID = NEW.ID + 1000; END"
        << TAssignments() << QStringList{"ID"} << QStringList{"ID"};
    QTest::newRow("the key written again by a select into it")
        << "AS BEGIN NEW.ID = NEXT VALUE FOR G; SELECT MAX(ID) + 1 FROM T INTO :NEW.ID; END"
        << TAssignments() << QStringList{"ID"} << QStringList{"ID"};
    // A write before the generator's value is overwritten by the generator, so ID is not
    // rewritten.
    QTest::newRow("written before the generator's value: the generator's stays")
        << "AS BEGIN NEW.ID = 0; NEW.ID = GEN_ID(G, 1); END" << TAssignments() << QStringList{"ID"}
        << QStringList();
    // Assignments on different branches of one IF do not rewrite each other.
    QTest::newRow("two generators on two branches: no rewrite, a shared column")
        << "AS BEGIN IF (NEW.SITE = 1) THEN NEW.ID = GEN_ID(G1, 1); ELSE NEW.ID = GEN_ID(G2, 1); "
           "END"
        << TAssignments() << QStringList{"ID"} << QStringList();
    // The INTO target without a colon is still read as a write of ID, and the later write of N is
    // listed too.
    QTest::newRow("a generator selected into the key, and another column written")
        << "AS BEGIN SELECT GEN_ID(G, 1) FROM RDB$DATABASE INTO NEW.ID; NEW.N = 5; END"
        << TAssignments() << QStringList{"ID", "N"} << QStringList();
}

void TestTriggerSource::readsWhatTheRowReceives()
{
    QFETCH(QString, source);
    QFETCH(TAssignments, currentValueWrites);
    QFETCH(QStringList, written);
    QFETCH(QStringList, rewritten);

    const TTriggerReading reading = ReadTriggerSource(source);
    QCOMPARE(reading.CurrentValueWrites, currentValueWrites);
    QCOMPARE(reading.WrittenColumns, written);
    QCOMPARE(reading.RewrittenColumns, rewritten);
}

// Only the rows named with a before-insert are expected to decode to true.
void TestTriggerSource::decodesBeforeInsert_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("beforeInsert");

    QTest::newRow("before insert") << qint64{1} << true;
    QTest::newRow("after insert") << qint64{2} << false;
    QTest::newRow("before update") << qint64{3} << false;
    QTest::newRow("before delete") << qint64{5} << false;
    QTest::newRow("before insert or update") << qint64{17} << true;
    QTest::newRow("after insert or update") << qint64{18} << false;
    QTest::newRow("before update or insert") << qint64{11} << true;
    QTest::newRow("before update or delete") << qint64{27} << false;
    QTest::newRow("before insert or update or delete") << qint64{113} << true;
    // The expression works out to (32 | 16 | 6) - 1 = 53.
    QTest::newRow("before delete or update or insert")
        << qint64{((1 << 5) | (2 << 3) | (3 << 1)) - 1} << true;
    QTest::newRow("on connect") << qint64{8192} << false;
    // Large values, including one with most bits set, are still expected to decode to false.
    QTest::newRow("before any DDL") << qint64{0x7FFFFFFFFFFFDFFE} << false;
}

void TestTriggerSource::decodesBeforeInsert()
{
    QFETCH(qint64, type);
    QFETCH(bool, beforeInsert);

    QCOMPARE(FiresBeforeInsert(type), beforeInsert);
}

// These tests need no application object at all.
QTEST_APPLESS_MAIN(TestTriggerSource)
#include "tst_trigger_source.moc"
