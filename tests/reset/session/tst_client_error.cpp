#include "ClientStatus.h"
#include "FirebirdClient.h"

#include <QTest>

// One entry of a status vector: an error code, and its arguments, a qlonglong
// for a number and a string for the rest.
struct TStatusEntry {
    ISC_STATUS Code = 0;
    QVariantList Arguments;
};
Q_DECLARE_METATYPE(QList<TStatusEntry>)

// A Firebird 4 server sends error codes that the Firebird 3 client does not
// know, and whose text it gives as "unknown ISC error N", without the
// server's arguments: the message has an Italian text for each, and the
// client's own lines for the rest.
class TestClientError : public QObject
{
    Q_OBJECT

private slots:
    void newerCodes_data();
    void newerCodes();
};

namespace
{

constexpr ISC_STATUS EffectiveUser = 335545254;
constexpr ISC_STATUS KilledByAdministrator = 335545130;
constexpr ISC_STATUS InvalidKeyLength = 335545274; // "Invalid key length @1, need >@2"

} // namespace

void TestClientError::newerCodes_data()
{
    QTest::addColumn<QList<TStatusEntry>>("entries");
    QTest::addColumn<QString>("message");

    // What a Firebird 4 server sends to a user without rights on a generator.
    QTest::newRow("no permission on a generator")
        << QList<TStatusEntry>{{isc_no_priv, {"USAGE", "GENERATOR", "COD_ID_NOTE"}},
                               {EffectiveUser, {"MARIO"}}}
        << "no permission for USAGE access to GENERATOR COD_ID_NOTE\n"
           "-Permessi verificati per l'utente MARIO";
    QTest::newRow("connection killed")
        << QList<TStatusEntry>{{isc_att_shutdown, {}}, {KilledByAdministrator, {}}}
        << "connection shutdown\n-Connessione chiusa dall'amministratore del database";
    QTest::newRow("a code without a text of ours")
        << QList<TStatusEntry>{{isc_no_priv, {"SELECT", "TABLE", "NOTE"}},
                               {InvalidKeyLength, {"7", qlonglong(16)}}}
        << "no permission for SELECT access to TABLE NOTE\n"
           "-errore 335545274 del server, sconosciuto a questo client Firebird (7, 16)";
    QTest::newRow("the same code twice")
        << QList<TStatusEntry>{{EffectiveUser, {"MARIO"}}, {EffectiveUser, {"LUIGI"}}}
        << "Permessi verificati per l'utente MARIO\n-Permessi verificati per l'utente LUIGI";
}

void TestClientError::newerCodes()
{
    QFETCH(QList<TStatusEntry>, entries);
    QFETCH(QString, message);
    std::vector<ISC_STATUS> vector;
    QByteArrayList strings; // the vector points into them
    for (const TStatusEntry &entry : entries) {
        vector.insert(vector.end(), {isc_arg_gds, entry.Code});
        for (const QVariant &argument : entry.Arguments) {
            if (argument.typeId() == QMetaType::LongLong) {
                vector.insert(vector.end(), {isc_arg_number, argument.toLongLong()});
            } else {
                strings << argument.toString().toUtf8();
                vector.insert(vector.end(), {isc_arg_string,
                                             reinterpret_cast<ISC_STATUS>(strings.last().data())});
            }
        }
    }
    vector.push_back(isc_arg_end);
    Firebird::IStatus *status = FirebirdClient::Master()->getStatus();
    status->setErrors(vector.data());

    const TClientError error(*status);
    status->dispose();

    QCOMPARE(error.Message(), message);
}

QTEST_GUILESS_MAIN(TestClientError)
#include "tst_client_error.moc"
