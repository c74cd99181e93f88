#include "DatabaseChecker.h"
#include "FakeDialogRunner.h"
#include "FixtureDatabase.h"
#include "OtherWriter.h"
#include "SetGenerator.h"
#include "Transaction.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <array>
#include <memory>
#include <optional>

using TGeneratorValues = std::array<qint64, GeneratorTargetCount>;

// Counts the events of one type that reach a widget.
class TEventCounter : public QObject
{
public:
    TEventCounter(QWidget *widget, QEvent::Type type) : Type(type)
    {
        widget->installEventFilter(this);
    }

    int Count() const { return Counted; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == Type)
            ++Counted;
        return false;
    }

private:
    QEvent::Type Type;
    int Counted = 0;
};

// The window's buttons against real embedded databases; the dialogs are
// answered by a fake, except in realModalBoxes.
class TestWindowHandlers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void singleRunResetsOnlyTheSelectedTarget();
    void fullRunResetsAllSeven();
    void runWithBadPathShowsError_data();
    void runWithBadPathShowsError();
    void failedFullRunShowsOnlyTheError();
    void goodRunAfterAnError();
    void typedPathIsUsedAsTyped();
    void pastedPathKeepsNoQuotes();
    void colonInLocalFileName();
    void windowStaysUsableDuringRun();
    void closingDuringRunAbortsIt_data();
    void closingDuringRunAbortsIt();
    void browse_data();
    void browse();
    void esciClosesTheWindow();
    void realModalBoxes_data();
    void realModalBoxes();

private:
    QString NewDatabase(const TFixtureSchema &schema,
                        const QString &fileName = QStringLiteral("clinica.fdb"));
    void Click(const char *buttonName);
    void ClickAndWaitForRunEnd(const char *buttonName);
    QLineEdit *EditFile() const { return Form->findChild<QLineEdit *>(QStringLiteral("EditFile")); }

    std::unique_ptr<QTemporaryDir> Dir;
    TFakeDialogRunner Dialogs;
    std::unique_ptr<TForm1> Form;
};

namespace
{

const QString Success = QStringLiteral(
    "tst_window_handlers | no icon | Operazione effettuata con successo | OK only | plain text");

QString ErrorBox(const QString &text)
{
    return QStringLiteral("tst_window_handlers | stop icon | %1 | OK only | plain text").arg(text);
}

const QString MissingContab = QStringLiteral(
    "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-CONTAB\n-At line 1, column 25.");

// The window shows the busy pointer for as long as a run lasts.
bool RunGoing()
{
    return QGuiApplication::overrideCursor() != nullptr;
}

// Another connection's change to the table of target 3 that it has not
// committed: a reset that reads that table waits for it.
constexpr int WaitingTarget = 3;
const QString PendingUpdate =
    QStringLiteral("update contab set payload = 'pending' where autoid = 1");

} // namespace

void TestWindowHandlers::init()
{
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    Dialogs = TFakeDialogRunner();
    Form = std::make_unique<TForm1>(Dialogs);
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
}

void TestWindowHandlers::cleanup()
{
    Form.reset();
}

QString TestWindowHandlers::NewDatabase(const TFixtureSchema &schema, const QString &fileName)
{
    QString path = Dir->filePath(fileName);
    CreateFixtureDatabase(path, schema);
    return path;
}

void TestWindowHandlers::Click(const char *buttonName)
{
    auto *button = Form->findChild<QPushButton *>(QLatin1String(buttonName));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The run goes on on its own thread; its box comes once it has ended.
void TestWindowHandlers::ClickAndWaitForRunEnd(const char *buttonName)
{
    Click(buttonName);
    QTRY_VERIFY_WITH_TIMEOUT(!RunGoing(), 30000);
}

void TestWindowHandlers::singleRunResetsOnlyTheSelectedTarget()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());
    EditFile()->setText(path);
    Form->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentText("Immagini");

    ClickAndWaitForRunEnd("Button2");

    QCOMPARE(Dialogs.ShownBoxes, QStringList({Success}));
    TGeneratorValues expected{};
    expected.fill(TFixtureSchema::GeneratorStart);
    expected[5] = TFixtureSchema::StandardMaximum(5);
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(), expected);
}

void TestWindowHandlers::fullRunResetsAllSeven()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());
    EditFile()->setText(path);

    ClickAndWaitForRunEnd("Button3");

    QCOMPARE(Dialogs.ShownBoxes, QStringList({Success}));
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1));
}

void TestWindowHandlers::runWithBadPathShowsError_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty field, Avvia singolo") << "Button2"
                                                << "" << QByteArray() << "Scegliere un file.";
    QTest::newRow("empty field, Avvia Tutti") << "Button3"
                                              << "" << QByteArray() << "Scegliere un file.";
    QTest::newRow("missing file")
        << "Button3"
        << "assente.fdb" << QByteArray()
        << "I/O error during \"open\" operation for file \"%1\"\n-Error while trying to open "
           "file\n-No such file or directory.";
    QTest::newRow("no database") << "Button3"
                                 << "testo.fdb" << QByteArray(qsizetype{64} * 1024, 'x')
                                 << "file %1 is not a valid database.";
}

// The window starts the database engine once it shows; a run on a path that
// names no database fails as it would without that, with the client's words.
void TestWindowHandlers::runWithBadPathShowsError()
{
    QFETCH(QString, button);
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    const QString path = file.isEmpty() ? QString() : Dir->filePath(file);
    if (!contents.isEmpty()) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(contents);
    }
    EditFile()->setText(path);

    ClickAndWaitForRunEnd(qPrintable(button));

    QCOMPARE(Dialogs.ShownBoxes,
             QStringList({ErrorBox(path.isEmpty() ? message : message.arg(path))}));
    QVERIFY(Form->isVisible());
}

void TestWindowHandlers::failedFullRunShowsOnlyTheError()
{
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[3].Present = false;
    const QString path = NewDatabase(schema);
    EditFile()->setText(path);

    ClickAndWaitForRunEnd("Button3");

    QCOMPARE(Dialogs.ShownBoxes, QStringList({ErrorBox(MissingContab)}));
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(2));
}

void TestWindowHandlers::goodRunAfterAnError()
{
    const QString goodPath = NewDatabase(TFixtureSchema::Standard());
    TFixtureSchema broken = TFixtureSchema::Standard();
    broken.Tables[3].Present = false;
    EditFile()->setText(NewDatabase(broken, QStringLiteral("broken.fdb")));
    Form->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(3);
    ClickAndWaitForRunEnd("Button2");

    EditFile()->setText(goodPath);
    ClickAndWaitForRunEnd("Button2");

    QCOMPARE(Dialogs.ShownBoxes, QStringList({ErrorBox(MissingContab), Success}));
    QCOMPARE(TDatabaseChecker(goodPath).GeneratorValue(QStringLiteral("cod_contab_gen")),
             TFixtureSchema::StandardMaximum(3));
}

// Blanks inside the path, doubled ones too, reach the database client as typed.
void TestWindowHandlers::typedPathIsUsedAsTyped()
{
    QVERIFY(QDir(Dir->path()).mkdir(QStringLiteral("dati  clinica")));
    const QString path =
        NewDatabase(TFixtureSchema::Standard(), QStringLiteral("dati  clinica/archivio 2024.fdb"));
    EditFile()->setFocus();
    QTest::keyClicks(EditFile(), path);
    QCOMPARE(EditFile()->text(), path);

    ClickAndWaitForRunEnd("Button2");

    QCOMPARE(Dialogs.ShownBoxes, QStringList({Success}));
    QCOMPARE(TDatabaseChecker(path).GeneratorValue(QStringLiteral("cod_an_gen")),
             TFixtureSchema::StandardMaximum(0));
}

// Explorer's "Copy as path" puts quotes around the path, and a paste may
// bring blanks with it.
void TestWindowHandlers::pastedPathKeepsNoQuotes()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());
    EditFile()->setText(QStringLiteral(" \"%1\" ").arg(path));

    ClickAndWaitForRunEnd("Button2");

    QCOMPARE(Dialogs.ShownBoxes, QStringList({Success}));
    QCOMPARE(TDatabaseChecker(path).GeneratorValue(QStringLiteral("cod_an_gen")),
             TFixtureSchema::StandardMaximum(0));
}

// The client reads a local name that holds ":" as a server's address; the box
// says so after the client's own text.
void TestWindowHandlers::colonInLocalFileName()
{
    // isql-fb would take the name for a server's address too.
    const QString path = Dir->filePath(QStringLiteral("clinica 2024-05-01 12:30.fdb"));
    QVERIFY(QFile::rename(NewDatabase(TFixtureSchema::Standard()), path));
    EditFile()->setText(path);

    ClickAndWaitForRunEnd("Button2");

    QCOMPARE(Dialogs.ShownBoxes.size(), 1);
    const QStringList lines = Dialogs.ShownBoxes.constFirst().split(QLatin1Char('\n'));
    QVERIFY2(lines.constFirst().startsWith(
                 ErrorBox(QStringLiteral("Unable to complete network request to host"))
                     .section(QLatin1String(" | OK only"), 0, 0)),
             qPrintable(Dialogs.ShownBoxes.constFirst()));
    QCOMPARE(lines.constLast(),
             QStringLiteral("Il nome del file contiene \":\", che Firebird legge come l'indirizzo "
                            "di un server: rinominare il file, o copiarlo, con un nome senza "
                            "\":\". | OK only | plain text"));
}

// A full run waits on another connection's pending change to the table of
// target 3. Meanwhile the window repaints and shows the busy pointer, and its
// controls start nothing: no second run, no file dialog, nothing on Enter or
// Esc. Once the change is rolled back, the one run ends with one box.
void TestWindowHandlers::windowStaysUsableDuringRun()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());
    EditFile()->setText(path);
    TDatabaseChecker checker(path);
    std::optional<TOtherWriter> other(std::in_place, path);
    other->Execute(PendingUpdate);

    Click("Button3");
    QTRY_VERIFY_WITH_TIMEOUT(checker.SingleValue(KeyReadingQuery(WaitingTarget)) > 0, 20000);
    QElapsedTimer waiting;
    waiting.start();

    QVERIFY(RunGoing());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    const TEventCounter paints(Form.get(), QEvent::Paint);
    Form->update();
    QTRY_VERIFY(paints.Count() > 0);
    // A second run of this one target would show a box of its own.
    Form->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(5);
    for (const char *button : {"Button2", "Button3", "Button4"})
        Click(button);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(QApplication::focusWidget(), key);
    QTest::qWait(200);
    // After the lock timeout the run gives up on the change by itself, with a
    // box: the checks would then fail for the machine's slowness, and say
    // nothing of the window.
    QVERIFY2(waiting.elapsed() < qint64{LockTimeoutSeconds} * 1000,
             qPrintable(QStringLiteral("the checks took %1 ms, past the lock timeout of %2 s: "
                                       "the machine is too slow for this test")
                            .arg(waiting.elapsed())
                            .arg(LockTimeoutSeconds)));
    QVERIFY(Form->isVisible());
    QCOMPARE(Dialogs.FileDialogRuns, 0);
    QCOMPARE(Dialogs.ShownBoxes, QStringList());

    other.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!RunGoing(), 20000);
    QCOMPARE(Dialogs.ShownBoxes, QStringList({Success}));
    QCOMPARE(checker.GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1));
}

void TestWindowHandlers::closingDuringRunAbortsIt_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Esci") << false;
    QTest::newRow("close box") << true;
}

// Closing while a run waits: the window goes at once, and the run is aborted
// within 2 s. The target in flight is not committed, the ones before it stay
// reset, no attachment is left, and the abort shows no box.
void TestWindowHandlers::closingDuringRunAbortsIt()
{
    QFETCH(bool, closeBox);
    const QString path = NewDatabase(TFixtureSchema::Standard());
    EditFile()->setText(path);
    TDatabaseChecker checker(path);
    std::optional<TOtherWriter> other(std::in_place, path);
    other->Execute(PendingUpdate);
    Click("Button3");
    QTRY_VERIFY_WITH_TIMEOUT(checker.SingleValue(KeyReadingQuery(WaitingTarget)) > 0, 20000);

    QElapsedTimer timer;
    timer.start();
    if (closeBox) {
        // What the window system sends when the user presses the close box.
        QCloseEvent closeRequest;
        QCoreApplication::sendEvent(Form->windowHandle(), &closeRequest);
    } else {
        Click("Button1");
    }
    QVERIFY(!Form->isVisible());
    QVERIFY(Form->WaitForAbortedRun(std::chrono::milliseconds(2000)));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QTRY_VERIFY(!RunGoing());

    other.reset();
    QCOMPARE(Dialogs.ShownBoxes, QStringList());
    QCOMPARE(checker.GeneratorValues(), TFixtureSchema::StandardGeneratorsUpTo(WaitingTarget - 1));
    QCOMPARE(checker.OtherAttachments(), 0);
}

void TestWindowHandlers::browse_data()
{
    QTest::addColumn<QString>("textBefore");
    QTest::addColumn<std::optional<QString>>("choice");
    QTest::addColumn<QString>("textAfter");

    const QString chosen = QStringLiteral("/srv/dati/clinica.fdb");
    QTest::newRow("cancelled, empty field") << "" << std::optional<QString>() << "";
    QTest::newRow("cancelled, field with text")
        << "/old/path.fdb" << std::optional<QString>() << "/old/path.fdb";
    QTest::newRow("confirmed, field with text")
        << "/old/path.fdb" << std::optional<QString>(chosen) << chosen;
}

void TestWindowHandlers::browse()
{
    QFETCH(QString, textBefore);
    QFETCH(std::optional<QString>, choice);
    QFETCH(QString, textAfter);
    EditFile()->setText(textBefore);
    Dialogs.FileChoice = choice;

    Click("Button4");

    QCOMPARE(Dialogs.FileDialogRuns, 1);
    QCOMPARE(EditFile()->text(), textAfter);
    QCOMPARE(Dialogs.ShownBoxes, QStringList());
}

void TestWindowHandlers::esciClosesTheWindow()
{
    Click("Button1");

    QVERIFY(!Form->isVisible());
    QCOMPARE(Dialogs.ShownBoxes, QStringList());
}

void TestWindowHandlers::realModalBoxes_data()
{
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<QString>("expectedBox");

    QTest::newRow("success message") << true << Success;
    QTest::newRow("error box") << false << ErrorBox("Scegliere un file.");
}

// The real runner: the box must be modal, centred on the screen, and the
// window must be usable again once its "OK" is pressed.
void TestWindowHandlers::realModalBoxes()
{
    QFETCH(bool, withDatabase);
    QFETCH(QString, expectedBox);
    TModalDialogRunner realDialogs;
    Form = std::make_unique<TForm1>(realDialogs);
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    if (withDatabase)
        EditFile()->setText(NewDatabase(TFixtureSchema::Standard()));

    QString shownBox;
    QPoint offCentre;
    QTimer pressOk;
    connect(&pressOk, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        shownBox = TFakeDialogRunner::Described(*box);
        offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    pressOk.start(20);

    Click("Button2");

    QTRY_VERIFY_WITH_TIMEOUT(!shownBox.isEmpty(), 30000);
    QCOMPARE(shownBox, expectedBox);
    QVERIFY2(qAbs(offCentre.x()) <= 3 && qAbs(offCentre.y()) <= 3,
             "the box is not centred on the screen");
    QVERIFY(Form->isVisible());
    QVERIFY(Form->isEnabled());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

QTEST_MAIN(TestWindowHandlers)
#include "tst_window_handlers.moc"
