/*
 * Checks the main window TForm1 against a layout given at 96 dpi. The checks cover each control's
 * class, geometry, text, tool tip and tab position, the window's fixed size, flags and centring,
 * the target list, the open dialog's settings and column widths, and that Enter and Escape do
 * nothing. Each case gets a fresh form built on a TFakeDialogRunner, so message boxes and file
 * dialog runs are recorded instead of shown. cleanup() fails a case that leaves any box or run
 * recorded, so cases that click Sfoglia must reset FileDialogRuns themselves. Scaled() converts
 * the 96-dpi data by the screen's logical dpi, so the same rows hold at 144 dpi.
 */
#include "FakeDialogRunner.h"
#include "SetGenerator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include <memory>

// The window's layout, texts and keyboard behaviour. The layout is given at
// 96 dpi; the test also runs with the screen at 144 dpi and Qt's own scaling
// off, where the window must scale its geometry itself.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void window();
    void targetSelector();
    void openDialog_data();
    void openDialog();
    void openDialogColumnsShowWholeTexts();
    void enterAndEscapePressNothing_data();
    void enterAndEscapePressNothing();

private:
    QRect Scaled(const QRect &at96Dpi) const;
    QStringList TabOrderFromFocus();

    // Reset in init() before each new form is built on it, so nothing recorded by an earlier case
    // carries over.
    TFakeDialogRunner Dialogs;
    // Destroyed in cleanup() only after the recorded boxes and runs have been checked, so each
    // case has a window of its own.
    std::unique_ptr<TForm1> Form;
};

void TestMainWindow::initTestCase()
{
    // The file dialog opens in the folder "database" beside the executable,
    // and only a folder that exists can be seen to be its directory.
    QVERIFY(QDir(QCoreApplication::applicationDirPath()).mkpath(QStringLiteral("database")));
}

void TestMainWindow::init()
{
    Dialogs = TFakeDialogRunner();
    Form = std::make_unique<TForm1>(Dialogs);
    Form->show();
    // Waiting for activation makes focusWidget() meaningful for the focus and tab order checks
    // that follow.
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
}

void TestMainWindow::cleanup()
{
    QCOMPARE(Dialogs.ShownBoxes, QStringList());
    QCOMPARE(Dialogs.FileDialogRuns, 0);
    Form.reset();
}

QRect TestMainWindow::Scaled(const QRect &at96Dpi) const
{
    // At 144 dpi the scale is 1.5. Button4's 312, 40, 51, 25 becomes 468, 60, 77, 38, because
    // qRound takes 76.5 up to 77 and 37.5 up to 38.
    const qreal scale = Form->screen()->logicalDotsPerInch() / 96.0;
    return {qRound(at96Dpi.x() * scale), qRound(at96Dpi.y() * scale),
            qRound(at96Dpi.width() * scale), qRound(at96Dpi.height() * scale)};
}

// The object names in the order that the Tab key visits them, starting from
// the control that has the focus when the window opens.
QStringList TestMainWindow::TabOrderFromFocus()
{
    QStringList order;
    // Six steps cover tab positions 0 to 5. The walk starts wherever the focus is, which in a
    // fresh window is EditFile, as window() checks.
    for (int step = 0; step < 6; ++step) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return order;
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("tabPosition"); // -1: never takes the focus

    // Each row's tag is a control's object name; controls() finds the control through
    // currentDataTag().
    QTest::newRow("Label2") << "QLabel" << QRect(8, 16, 134, 13) << "Reimposta generatori tabelle"
                            << "" << -1;
    QTest::newRow("LabelFile") << "QLabel" << QRect(8, 40, 19, 13) << "File:"
                               << "" << -1;
    QTest::newRow("EditFile") << "QLineEdit" << QRect(64, 40, 246, 21) << ""
                              << "" << 0;
    QTest::newRow("Button4") << "QPushButton" << QRect(312, 40, 51, 25) << "Sfoglia"
                             << "Apri file" << 4;
    QTest::newRow("Label1") << "QLabel" << QRect(8, 72, 35, 13) << "Tabella"
                            << "" << -1;
    QTest::newRow("ComboBox1") << "QComboBox" << QRect(64, 68, 297, 21) << "Anagrafica"
                               << "" << 1;
    QTest::newRow("Button2") << "QPushButton" << QRect(64, 94, 105, 25) << "Avvia singolo"
                             << "Reimposta il generatore selezionato" << 2;
    QTest::newRow("Button3") << "QPushButton" << QRect(176, 95, 107, 25) << "Avvia Tutti"
                             << "Reimposta tutti i generatori" << 3;
    QTest::newRow("Button1") << "QPushButton" << QRect(288, 95, 75, 25) << "Esci"
                             << "" << 5;
}

void TestMainWindow::controls()
{
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(int, tabPosition);
    // The data tag is used as the object name, so a renamed control fails here rather than later.
    auto *control = Form->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QCOMPARE(control->metaObject()->className(), className);
    QCOMPARE(control->toolTip(), hint);

    QString shownText;
    // Each class shows its text through a different getter. A combo box is compared by its current
    // item, and the line edit by its contents, which start empty.
    if (auto *label = qobject_cast<QLabel *>(control))
        shownText = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        shownText = button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        shownText = edit->text();
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        shownText = combo->currentText();
    QCOMPARE(shownText, text);

    const QRect expected = Scaled(geometry);
    if (className == QLatin1String("QLabel")) {
        // A label may grow to its text where the font is wider, never shrink.
        QCOMPARE(control->pos(), expected.topLeft());
        QVERIFY(control->width() >= expected.width());
        QVERIFY(control->height() >= expected.height());
        // Comparing with the size hint checks that the label's text is not clipped at the larger
        // dpi.
        QVERIFY(control->width() >= control->sizeHint().width());
        QVERIFY(control->height() >= control->sizeHint().height());
    } else {
        QCOMPARE(control->geometry(), expected);
    }

    // A label must refuse the focus altogether. Any other control is found by its index in the Tab
    // walk, and -1 when absent fails the comparison.
    if (tabPosition < 0)
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    else
        QCOMPARE(TabOrderFromFocus().indexOf(control->objectName()), tabPosition);
}

void TestMainWindow::window()
{
    QCOMPARE(Form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(Form->windowTitle(), QStringLiteral("Generatori"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("EditFile"));

    // The 96-dpi client area of 374 x 127 is the size and both bounds, so the window cannot be
    // resized.
    const QSize clientArea = Scaled(QRect(0, 0, 374, 127)).size();
    QCOMPARE(Form->size(), clientArea);
    QCOMPARE(Form->minimumSize(), clientArea);
    QCOMPARE(Form->maximumSize(), clientArea);

    const Qt::WindowFlags flags = Form->windowFlags();
    // Masking the type bits checks that the window is a plain top-level Qt::Window; the hints
    // below concern only its title bar buttons.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // Within the few pixels by which the platform's frame shifts the window.
    const QPoint offCentre =
        Form->frameGeometry().center() - Form->screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 3 && qAbs(offCentre.y()) <= 3,
             "the window is not centred on the screen");
}

void TestMainWindow::targetSelector()
{
    auto *selector = Form->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    QStringList items;
    for (int index = 0; index < selector->count(); ++index)
        items << selector->itemText(index);
    // The order is compared, not just the members. The first item is selected, and the box takes
    // no typed text.
    QCOMPARE(items, QStringList({"Anagrafica", "Clinica", "SClinica", "Contabilit\u00e0", "Note",
                                 "Immagini", "Documenti"}));
    QCOMPARE(selector->currentIndex(), 0);
    QVERIFY(!selector->isEditable());
}

void TestMainWindow::openDialog_data()
{
    QTest::addColumn<QString>("besideExecutable"); // what "database" is there
    QTest::addColumn<bool>("opensThere");

    // "folder" keeps the empty folder that initTestCase made. The others remove it, and "file"
    // puts a plain file in its place.
    QTest::newRow("folder") << "folder" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a file") << "file" << false;
}

// The dialog opens in the folder "database" beside the executable, or in the
// user's home folder when there is no such folder.
void TestMainWindow::openDialog()
{
    QFETCH(QString, besideExecutable);
    QFETCH(bool, opensThere);
    const QDir executableDir(QCoreApplication::applicationDirPath());
    const QString databaseDir = executableDir.filePath(QStringLiteral("database"));
    // Runs on every exit, also after a failed check. It removes a file left in the folder's place
    // and makes the folder again for later cases; the remove fails harmlessly when it is still a
    // folder.
    const auto restoreFolder = qScopeGuard([&] {
        QFile::remove(databaseDir);
        executableDir.mkpath(QStringLiteral("database"));
    });
    if (besideExecutable != QLatin1String("folder"))
        QVERIFY(executableDir.rmdir(QStringLiteral("database")));
    if (besideExecutable == QLatin1String("file")) {
        QFile file(databaseDir);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The fake runner counts the run instead of showing the dialog. The count is checked and then
    // cleared, so cleanup() does not fail on it.
    Form->findChild<QAbstractButton *>(QStringLiteral("Button4"))->click();
    QCOMPARE(Dialogs.FileDialogRuns, 1);
    Dialogs.FileDialogRuns = 0;

    auto *dialog = Form->findChild<QFileDialog *>(QStringLiteral("OpenDialog1"));
    QVERIFY(dialog);
    QCOMPARE(dialog->nameFilters(), QStringList({"Database (*.fdb *.gdb)"}));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // A plain file named "database" counts as no folder, so the dialog falls back to the home
    // folder.
    QCOMPARE(dialog->directory().path(), opensThere ? databaseDir : QDir::homePath());
    QVERIFY(dialog->isSizeGripEnabled());
}

// At 150 % scaling the font is half again as large: the name, the size, the
// type and the date of a database still show whole.
void TestMainWindow::openDialogColumnsShowWholeTexts()
{
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/database"));
    QFile backup(folder.filePath(QStringLiteral("clinica 2026-12-14 prima del restore.fdb")));
    // The long name with blanks and a date widens the name column, and the 123456 bytes give the
    // size column a text of some width.
    QVERIFY(backup.open(QIODevice::WriteOnly) && backup.write(QByteArray(123456, 'x')) == 123456);
    backup.close();
    const auto removeBackup = qScopeGuard([&] { backup.remove(); });
    const QFont usual = QApplication::font();
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(usual); });
    QFont scaled = usual;
    // 150 % scaling: a 9 pt font becomes 13.5 pt, set for the whole application.
    scaled.setPointSizeF(usual.pointSizeF() * 1.5);
    QApplication::setFont(scaled);

    Form->findChild<QAbstractButton *>(QStringLiteral("Button4"))->click();
    // Cleared at once, since this case does not check the count and cleanup() would fail on it.
    Dialogs.FileDialogRuns = 0;
    auto *dialog = Form->findChild<QFileDialog *>(QStringLiteral("OpenDialog1"));
    QVERIFY(dialog);
    // Shown for real here, unlike in openDialog, so that the tree view lays out and sizes its
    // columns.
    dialog->show();
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(details);
    // The folder's contents reach the model asynchronously, so the check retries until a row
    // appears. processEvents then lets the resizing that follows take place before the widths are
    // read.
    QTRY_VERIFY(details->model()->rowCount(details->rootIndex()) > 0);
    QCoreApplication::processEvents();

    const QHeaderView *header = details->header();
    // Public in the base class, protected in the tree view.
    const QAbstractItemView *contents = details;
    for (int column = 0; column < header->count(); ++column) {
        // A column needs the wider of its contents and its header label, and the section shown
        // must be at least that wide.
        const int needed =
            qMax(contents->sizeHintForColumn(column), header->sectionSizeHint(column));
        QVERIFY2(header->sectionSize(column) >= needed,
                 qPrintable(QStringLiteral("column %1: %2 px shown, %3 px needed")
                                .arg(column)
                                .arg(header->sectionSize(column))
                                .arg(needed)));
    }
    // Hidden before the scope guards restore the font and remove the backup.
    dialog->hide();
}

void TestMainWindow::enterAndEscapePressNothing_data()
{
    QTest::addColumn<QString>("focused");
    QTest::newRow("in the file field") << "EditFile";
    // The line edit, a button that starts a reset and the button that ends the program: none of
    // them may react to these keys.
    QTest::newRow("on Avvia singolo") << "Button2";
    QTest::newRow("on Esci") << "Button1";
}

// cleanup() checks that no handler showed anything.
void TestMainWindow::enterAndEscapePressNothing()
{
    QFETCH(QString, focused);
    auto *control = Form->findChild<QWidget *>(focused);
    control->setFocus();

    // Return and the keypad's Enter, then Escape. Any click, close or box they caused would fail
    // the check below or cleanup().
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(control, key);

    QVERIFY(Form->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
