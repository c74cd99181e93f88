/*
 * Checks that a reset on a Firebird 4 server is refused while other connections hold the clinica
 * table, and that the refusal text matches. Each row opens one THolder per THold on a fresh
 * database. A THolder attaches as its login, starts a transaction and leaves it open for as long
 * as it lives. The reset then runs as the row's login, and its error must match RefusalPattern,
 * which turns the expected text into a regular expression in which each placeholder stands for a
 * connection's address, program and user. initTestCase creates the technician login once, and each
 * row grants it rights on its own database.
 */
#include "Attachment.h"
#include "ClientStatus.h"
#include "FixtureDatabase.h"
#include "GeneratorReset.h"
#include "OtherWriter.h"
#include "ResetTestSupport.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// A login that is not SYSDBA, nor the databases' owner, and holds no role:
// the monitoring tables show it only its own connections.
const TLogin Technician{QStringLiteral("TECNICO"), QStringLiteral("tecnico4"),
                        QStringLiteral("il test")};
const TLogin Sysdba{QStringLiteral("SYSDBA"), QStringLiteral("vobrexilt"), {}};

// What another program does to clinica in a transaction it leaves open.
struct THold {
    TLogin Login;
    QString Start;     // the SET TRANSACTION that starts the transaction
    QString Statement; // run in it; empty for none
};

// Both the row lock and the insert run in read committed transactions.
const QString ReadCommitted = QStringLiteral("set transaction read committed");

// Locks the clinica row with autoid 1 inside an execute block, in a transaction the THolder leaves
// open.
THold RowLock(const TLogin &login)
{
    return {login, ReadCommitted,
            QStringLiteral("execute block as declare k integer; begin "
                           "select autoid from clinica where autoid = 1 with lock into :k; end")};
}

// Writes a row and never commits it, so the transaction stays a writer to clinica until the
// THolder rolls it back.
THold Insert(const TLogin &login)
{
    return {login, ReadCommitted, QStringLiteral("insert into clinica (autoid) values (900)")};
}

// Reserves clinica and writes nothing. Statement is left empty, so THolder runs only the SET
// TRANSACTION, always as SYSDBA.
THold SharedWriteReservation()
{
    return {Sysdba,
            QStringLiteral("set transaction read committed reserving clinica for shared write"),
            {}};
}

// Holds the table until it ends.
class THolder
{
public:
    // Executing the SET TRANSACTION text with no transaction returns the transaction it starts.
    // The hold's statement then runs inside that transaction, and the transaction stays open.
    THolder(const QString &databaseName, const THold &hold) : Attachment(databaseName, hold.Login)
    {
        TClientStatus status;
        Transaction =
            Attachment.Handle()->execute(&status, nullptr, 0, hold.Start.toUtf8().constData(),
                                         Attachment.Dialect(), nullptr, nullptr, nullptr, nullptr);
        if (!hold.Statement.isEmpty())
            Attachment.Handle()->execute(&status, Transaction, 0,
                                         hold.Statement.toUtf8().constData(), Attachment.Dialect(),
                                         nullptr, nullptr, nullptr, nullptr);
    }
    // Rolls the transaction back first. The attachment member is destroyed only after this body
    // has run.
    ~THolder()
    {
        try {
            TClientStatus status;
            Transaction->rollback(&status);
        } catch (const TError &) {
            // The detach that follows ends the transaction on the server.
        }
    }
    // A copy would share the transaction handle and roll it back twice.
    THolder(const THolder &) = delete;
    THolder &operator=(const THolder &) = delete;

private:
    // Declared before Transaction, so it is built before the constructor body uses it and detached
    // only after the destructor's rollback.
    TAttachment Attachment;
    Firebird::ITransaction *Transaction = nullptr;
};

// The refusal as a pattern: each "CONNESSIONE_user" in expected stands for
// a connection of this program logged in as user, from a port the system chose.
QRegularExpression RefusalPattern(const QString &expected)
{
    // Escaping makes every literal part of the expected text match exactly. Letters, digits and
    // underscores stay unescaped, so the placeholders are still found by the replacements below.
    QString pattern = QRegularExpression::escape(expected);
    const QString program =
        QRegularExpression::escape(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    for (const QString &user : {Sysdba.UserName, Technician.UserName})
        pattern.replace(QStringLiteral("CONNESSIONE_") + user,
                        QStringLiteral("indirizzo 127\\.0\\.0\\.1/\\d+, programma [^,]*") +
                            program + QStringLiteral(", utente ") + user);
    // Anchoring makes the whole error match, so any extra or missing text fails the row.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

} // namespace

// QList<THold> and TLogin columns need these metatypes.
Q_DECLARE_METATYPE(THold)
Q_DECLARE_METATYPE(TLogin)

// A Firebird 4 server in read consistency refuses a reset whose table another
// connection holds; the refusal says how it is held, and names the
// connections as far as the reset's user may see them.
class TestTableHoldersServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusalNamesTheHolders_data();
    void refusalNamesTheHolders();

private:
    TTestServer Fb4{QStringLiteral("fb4"), "SETGEN_FB4_SERVER_DIR"};
};

void TestTableHoldersServer::initTestCase()
{
    // Without the server, every row would fail, so the whole case stops here.
    QVERIFY2(Fb4.IsRunning(), "the fb4 test server is not running");
    TOtherWriter admin(Fb4.NewDatabase(TFixtureSchema::Standard()));
    // "create or alter" lets the setup run again against a server where the user already exists.
    // The user is created once here and used by every row's fresh database.
    admin.Execute(QStringLiteral("create or alter user %1 password '%2'")
                      .arg(Technician.UserName, Technician.Password));
    admin.Commit();
}

void TestTableHoldersServer::refusalNamesTheHolders_data()
{
    QTest::addColumn<QList<THold>>("holds");
    QTest::addColumn<TLogin>("resetLogin");
    QTest::addColumn<QString>("expected");

    // Used when the reset sees locked rows, or sees no holder at all. The list of connections
    // follows "Connessioni: ".
    const QString held = QStringLiteral(
        "Altre connessioni tengono occupata la tabella clinica in transazioni ancora aperte: il "
        "generatore cod_clin_gen non è stato modificato. Una transazione tiene occupata una "
        "tabella, fino alla sua fine, se vi scrive, se ne blocca righe (SELECT ... WITH LOCK) o "
        "se la riserva (SET TRANSACTION ... RESERVING). Chiudere quei programmi, o attendere che "
        "terminino le loro transazioni, e riprovare.\nConnessioni: ");
    // Used when every holder the reset sees only writes to the table, as in the two insert-only
    // rows.
    const QString written = QStringLiteral(
        "Altre connessioni stanno scrivendo nella tabella clinica in transazioni ancora aperte: "
        "il generatore cod_clin_gen non è stato modificato. Questo server non distingue, finché "
        "quelle transazioni restano aperte, le modifiche già confermate da quelle in sospeso. "
        "Chiudere quei programmi, o attendere che terminino le loro transazioni, e "
        "riprovare.\nConnessioni: ");
    // Added when the reset runs as TECNICO, who sees only its own connections.
    const QString onlyOwn = QStringLiteral(
        "l'utente TECNICO vede soltanto le proprie connessioni. Le connessioni di tutti gli "
        "utenti sono visibili a SYSDBA, al proprietario del database e agli utenti con il ruolo "
        "RDB$ADMIN o il privilegio di sistema MONITOR_ANY_ATTACHMENT.");

    QTest::newRow("rows locked") << QList<THold>{RowLock(Sysdba)} << Sysdba
                                 << held + "CONNESSIONE_SYSDBA, che ne ha bloccato righe";
    // A reservation does not show in the monitoring tables, so the refusal cannot name its holder.
    QTest::newRow("reserved for shared write, nothing written")
        << QList<THold>{SharedWriteReservation()} << Sysdba
        << held + "non individuate: nessuna transazione ancora aperta di un'altra connessione "
                  "risulta aver scritto nella tabella o averne bloccato righe; chi la riserva "
                  "(SET TRANSACTION ... RESERVING) non compare nelle tabelle di monitoraggio del "
                  "server.";
    QTest::newRow("rows written") << QList<THold>{Insert(Sysdba)} << Sysdba
                                  << written + "CONNESSIONE_SYSDBA";
    // A lock among the holds selects the held text even though one of them only writes. Holders
    // are listed in the order the text gives them.
    QTest::newRow("rows written by one, locked by another")
        << QList<THold>{Insert(Sysdba), RowLock(Technician)} << Sysdba
        << held + "CONNESSIONE_SYSDBA, che vi scrive; CONNESSIONE_TECNICO, che ne ha bloccato "
                  "righe";
    // TECNICO cannot see SYSDBA's connection, so no holder is named.
    QTest::newRow("rows locked by another user, reset by the technician")
        << QList<THold>{RowLock(Sysdba)} << Technician
        << held + "non individuate, perché " + onlyOwn;
    // TECNICO sees its own insert, and the text adds that other users' connections are not listed.
    QTest::newRow("rows written by the technician, reset by the technician")
        << QList<THold>{Insert(Technician)} << Technician
        << written + "CONNESSIONE_TECNICO\nQuelle di altri utenti non sono elencate: " + onlyOwn;
}

void TestTableHoldersServer::refusalNamesTheHolders()
{
    QFETCH(QList<THold>, holds);
    QFETCH(TLogin, resetLogin);
    QFETCH(QString, expected);
    // Each row gets a new database, so holds and grants from earlier rows do not carry over.
    const QString name = Fb4.NewDatabase(TFixtureSchema::Standard());
    {
        // The grants let TECNICO lock, insert and reset in its rows. The block's scope ends the
        // admin object before any holder opens.
        TOtherWriter admin(name);
        admin.Execute(QStringLiteral("grant all on clinica to user %1").arg(Technician.UserName));
        admin.Execute(QStringLiteral("grant usage on sequence cod_clin_gen to user %1")
                          .arg(Technician.UserName));
        admin.Commit();
    }
    // Holders open in list order and live until the function returns, so they still hold the table
    // during the reset and the match.
    std::vector<std::unique_ptr<THolder>> holders(holds.size());
    std::transform(holds.begin(), holds.end(), holders.begin(),
                   [&name](const THold &hold) { return std::make_unique<THolder>(name, hold); });
    // The reset logs in as the row's login, which decides which connections it may see.
    TGeneratorReset reset(resetLogin);

    // Index 1 is the target whose refusal names clinica and cod_clin_gen.
    const QString error = ErrorOf([&] { reset.ResetGenerator(name, GeneratorTargets[1].Link); });

    // On a mismatch, the actual error is printed.
    QVERIFY2(RefusalPattern(expected).match(error).hasMatch(), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestTableHoldersServer)
#include "tst_table_holders_server.moc"
