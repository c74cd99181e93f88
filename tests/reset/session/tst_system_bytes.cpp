/*
 * Checks that FromSystemBytes and ToSystemBytes give back a file name's exact bytes, and that
 * ForDisplay shows the decoded text as valid UTF-8. roundTrip_data pairs each byte string with the
 * text it must show. roundTrip decodes each string once and checks both directions from that one
 * QString.
 */
#include "SystemBytes.h"

#include <QTest>

// File names as bytes: every name comes back as the very bytes it came
// from, and shows with U+FFFD for each byte that is not part of valid UTF-8.
class TestSystemBytes : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
};

void TestSystemBytes::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    const QString replaced(QChar::ReplacementCharacter);
    QTest::newRow("ASCII") << QByteArray("/srv/clinica.fdb") << QStringLiteral("/srv/clinica.fdb");
    QTest::newRow("UTF-8 of two, three and four bytes")
        << QByteArray("d\xc3\xa8mo \xe2\x82\xac \xf0\x9f\x90\xb1.fdb")
        << QStringLiteral("dèmo € \U0001F431.fdb");
    QTest::newRow("Latin-1 byte") << QByteArray("bad\xff.fdb") << "bad" + replaced + ".fdb";
    QTest::newRow("Latin-1 byte that starts a UTF-8 sequence, before ASCII")
        << QByteArray("d\xe8mo") << "d" + replaced + "mo";
    // Each stray byte gets its own replacement character, not one per broken sequence: here two
    // leftover bytes give two, as the overlong, surrogate and out-of-range rows below give two,
    // three and four.
    QTest::newRow("sequence cut short at the end")
        << QByteArray("a\xe2\x82") << "a" + replaced + replaced;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << replaced + replaced;
    QTest::newRow("surrogate U+DCFF encoded")
        << QByteArray("\xed\xb3\xbf") << replaced + replaced + replaced;
    QTest::newRow("past U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << replaced + replaced + replaced + replaced;
    QTest::newRow("kept byte after a four-byte character")
        << QByteArray("\xf0\x9f\x90\xb1\x80") << QStringLiteral("\U0001F431") + replaced;
}

void TestSystemBytes::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // One decoding feeds both checks, so the text that shows replacement characters is the same
    // text that must encode back to the original bytes.
    const QString text = FromSystemBytes(bytes);
    QCOMPARE(ToSystemBytes(text), bytes);
    QCOMPARE(ForDisplay(text), shown);
    // The comparison above checks the exact string; this line also checks that the shown text
    // encodes to valid UTF-8.
    QVERIFY(ForDisplay(text).toUtf8().isValidUtf8());
}

QTEST_APPLESS_MAIN(TestSystemBytes)
#include "tst_system_bytes.moc"
