#include "DatabaseChecker.h"
#include "FakeDialogRunner.h"
#include "FixtureDatabase.h"
#include "SetGenerator.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <memory>

using TGeneratorValues = std::array<qint64, GeneratorTargetCount>;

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
    void runWithEmptyFieldShowsError_data();
    void runWithEmptyFieldShowsError();
    void failedFullRunShowsOnlyTheError();
    void goodRunAfterAnError();
    void typedPathIsUsedAsTyped();
    void browse_data();
    void browse();
    void esciClosesTheWindow();
    void realModalBoxes_data();
    void realModalBoxes();

private:
    QString NewDatabase(const TFixtureSchema &schema,
                        const QString &fileName = QStringLiteral("clinica.fdb"));
    void Click(const char *buttonName);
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
    "Dynamic SQL Error - SQL error code = -204 - Table unknown - CONTAB - At line 1, column 25.");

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

void TestWindowHandlers::singleRunResetsOnlyTheSelectedTarget()
{
    const QString path = NewDatabase(TFixtureSchema::Standard());
    EditFile()->setText(path);
    Form->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentText("Immagini");

    Click("Button2");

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

    Click("Button3");

    QCOMPARE(Dialogs.ShownBoxes, QStringList({Success}));
    QCOMPARE(TDatabaseChecker(path).GeneratorValues(),
             TFixtureSchema::StandardGeneratorsUpTo(GeneratorTargetCount - 1));
}

void TestWindowHandlers::runWithEmptyFieldShowsError_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Avvia singolo") << "Button2";
    QTest::newRow("Avvia Tutti") << "Button3";
}

void TestWindowHandlers::runWithEmptyFieldShowsError()
{
    QFETCH(QString, button);

    Click(qPrintable(button));

    QCOMPARE(Dialogs.ShownBoxes, QStringList({ErrorBox("Scegliere un file.")}));
    QVERIFY(Form->isVisible());
}

void TestWindowHandlers::failedFullRunShowsOnlyTheError()
{
    TFixtureSchema schema = TFixtureSchema::Standard();
    schema.Tables[3].Present = false;
    const QString path = NewDatabase(schema);
    EditFile()->setText(path);

    Click("Button3");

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
    Click("Button2");

    EditFile()->setText(goodPath);
    Click("Button2");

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

    Click("Button2");

    QCOMPARE(Dialogs.ShownBoxes, QStringList({Success}));
    QCOMPARE(TDatabaseChecker(path).GeneratorValue(QStringLiteral("cod_an_gen")),
             TFixtureSchema::StandardMaximum(0));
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

    QCOMPARE(shownBox, expectedBox);
    QVERIFY2(qAbs(offCentre.x()) <= 3 && qAbs(offCentre.y()) <= 3,
             "the box is not centred on the screen");
    QVERIFY(Form->isVisible());
    QVERIFY(Form->isEnabled());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

QTEST_MAIN(TestWindowHandlers)
#include "tst_window_handlers.moc"
