/*
 * Tests how the program turns an error into what the user sees. ErrorDisplayText appends a full
 * stop after a letter or a slash, but not after punctuation, a blank or a line break.
 * ApplicationTitleOf derives a box caption from the executable's path. RunHandler and
 * ShowStartupFailure hand their boxes to a TFakeDialogRunner, whose ShownBoxes records each box as
 * one string: caption, icon, text, buttons and text format. A subclass of that runner really shows
 * each box and inspects its text widget, so that long messages can be checked for wrapping,
 * scrolling and copying.
 */
#include "ApplicationTitle.h"
#include "Error.h"
#include "ErrorDisplay.h"
#include "FakeDialogRunner.h"
#include "GeneratorTargets.h"
#include "QtItalianTranslation.h"
#include "UnknownOutcome.h"

#include <QClipboard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <stdexcept>

class TestErrorDisplay : public QObject
{
    Q_OBJECT

private slots:
    void displayText_data();
    void displayText();
    void applicationTitle_data();
    void applicationTitle();
    void handlerErrorsAreShown_data();
    void handlerErrorsAreShown();
    void startupFailure();
    void longMessageStaysOnScreen_data();
    void longMessageStaysOnScreen();
    void toolkitSpeaksItalian();
};

void TestErrorDisplay::displayText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // An empty message stays empty rather than becoming a lone full stop.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letter") << "x"
                            << "x.";
    QTest::newRow("full stop") << "x."
                               << "x.";
    QTest::newRow("exclamation mark") << "x!"
                                      << "x!";
    QTest::newRow("parenthesis") << "x)"
                                 << "x)";
    QTest::newRow("comma") << "x,"
                           << "x,";
    QTest::newRow("hyphen") << "x-"
                            << "x-";
    QTest::newRow("blank") << "x "
                           << "x ";
    QTest::newRow("line break") << "x\n"
                                << "x\n";
    // The slash is the character just above the full stop in ASCII. This row shows that any range
    // counting the full stop as closing punctuation stops before it, so the slash still gets a
    // full stop.
    QTest::newRow("slash, just above the full stop") << "x/"
                                                     << "x/.";
    QTest::newRow("empty path") << "Scegliere un file"
                                << "Scegliere un file.";
}

void TestErrorDisplay::displayText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorDisplayText(message), shown);
}

void TestErrorDisplay::applicationTitle_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");

    // The first letter is kept and the rest lowered: "SetGenerator" becomes "Setgenerator", and
    // "MYTOOL.EXE" also loses everything from its first dot.
    QTest::newRow("mixed case") << "SetGenerator"
                                << "Setgenerator";
    QTest::newRow("upper case with extension") << "MYTOOL.EXE"
                                               << "Mytool";
    QTest::newRow("cut at the first dot") << "a.b.c"
                                          << "a";
    QTest::newRow("one letter") << "x"
                                << "x";
    // Only the file name counts: the dot in the folder "Set.Gen" does not cut the title.
    QTest::newRow("folder left out") << "/usr/lib/Set.Gen/SetGenerator"
                                     << "Setgenerator";
}

void TestErrorDisplay::applicationTitle()
{
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleOf(executable), title);
}

void TestErrorDisplay::handlerErrorsAreShown_data()
{
    QTest::addColumn<std::function<void()>>("handler");
    QTest::addColumn<QStringList>("shownBoxes");

    // The caption of every expected box is the test executable's own title, since
    // ApplicationTitleOf applied to "tst_error_display" leaves it unchanged.
    const auto box = [](const QString &text) {
        return QStringList(
            QStringLiteral("tst_error_display | stop icon | %1 | OK only | plain text").arg(text));
    };
    // A handler that throws nothing shows no box at all.
    QTest::newRow("no error") << std::function<void()>([] {}) << QStringList();
    QTest::newRow("program's error")
        << std::function<void()>([] { throw TError(QStringLiteral("Scegliere un file")); })
        << box("Scegliere un file.");
    QTest::newRow("empty message")
        << std::function<void()>([] { throw TError(QString()); }) << box("");
    QTest::newRow("accented message") << std::function<void()>([] {
        throw TError(QStringLiteral("Il valore massimo non \u00e8 un numero"));
    }) << box("Il valore massimo non \u00e8 un numero.");
    // Any standard exception, not only TError, is shown with its what() text and the same
    // full-stop rule.
    QTest::newRow("other standard exception")
        << std::function<void()>([] { throw std::length_error("troppo lungo"); })
        << box("troppo lungo.");
    // The tags stay literal text because the box uses the plain text format.
    QTest::newRow("markup stays text")
        << std::function<void()>([] { throw TError(QStringLiteral("<b>GEN</b>")); })
        << box("<b>GEN</b>.");
}

void TestErrorDisplay::handlerErrorsAreShown()
{
    QFETCH(std::function<void()>, handler);
    QFETCH(QStringList, shownBoxes);
    TFakeDialogRunner dialogs;

    // Whatever the handler throws ends up as a recorded box rather than escaping this call.
    RunHandler(dialogs, nullptr, handler);

    QCOMPARE(dialogs.ShownBoxes, shownBoxes);
}

void TestErrorDisplay::startupFailure()
{
    TFakeDialogRunner dialogs;

    // At startup the caption is "Application Error" instead of the executable's title.
    ShowStartupFailure(dialogs, TError(QStringLiteral("Driver mancante")));

    QCOMPARE(
        dialogs.ShownBoxes,
        QStringList("Application Error | stop icon | Driver mancante. | OK only | plain text"));
}

namespace
{

// Shows each box as the user would see it, and looks at it before closing it.
class TLookingDialogRunner : public TFakeDialogRunner
{
public:
    // Records the box through the base class first, then shows it for real and measures it before
    // closing it.
    void Run(QMessageBox &box) override
    {
        TFakeDialogRunner::Run(box);
        box.show();
        // If the box never becomes exposed, every measurement keeps its default and the test's
        // checks fail.
        if (!QTest::qWaitForWindowExposed(&box))
            return;
        BoxOnScreen = box.screen()->availableGeometry().contains(box.frameGeometry());
        auto *text = box.findChild<QTextEdit *>();
        if (!text)
            return;
        ShownText = text->toPlainText();
        // A document no wider than the viewport means the text wrapped, even inside a word, and
        // needs no horizontal scrolling.
        TextWithinItsWidth = text->document()->size().width() <= text->viewport()->width();
        TextScrolls = text->verticalScrollBar()->isVisible();
        // Selected and copied by the keyboard, once a click has put the
        // focus in the text.
        QTest::mouseClick(text->viewport(), Qt::LeftButton);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        // The system clipboard is read back, so Copied holds what a user would paste after Ctrl+A
        // and Ctrl+C.
        Copied = QGuiApplication::clipboard()->text();
        box.close();
    }

    // Each field stays at its default when the box could not be shown or had no text edit, which
    // fails the matching check.
    bool BoxOnScreen = false;
    QString ShownText;
    bool TextWithinItsWidth = false;
    bool TextScrolls = false;
    QString Copied;
};

} // namespace

void TestErrorDisplay::longMessageStaysOnScreen_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("scrolls");

    // Builds a path with no blank, ten characters longer than length: path(600) has 610
    // characters, so wrapping must break inside the word.
    const auto path = [](int length) {
        return QStringLiteral("/dati/") + QString(length, QLatin1Char('x')) +
               QStringLiteral(".fdb");
    };
    QTest::newRow("one line") << "Scegliere un file" << false;
    QTest::newRow("client's lines")
        << "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-CONTAB" << false;
    QTest::newRow("600-character path, no blank")
        << QStringLiteral("I/O error during \"open\" operation for file \"%1\"\n"
                          "-Error while trying to open file\n-File name too long")
               .arg(path(600))
        << false;
    // At 20000 characters the wrapped text is taller than the screen, so the box must scroll
    // instead of growing off the screen.
    QTest::newRow("path too long for the screen's height") << path(20000) << true;
    // A message composed by UnknownOutcomeMessage from a server name, a target's link, a number
    // and two client texts; it must fit without scrolling.
    QTest::newRow("outcome unknown")
        << UnknownOutcomeMessage(
               TDoubtCause::Unanswered, QStringLiteral("192.168.1.10/3050:/srv/clinica.fdb"),
               GeneratorTargets[3].Link, 403,
               QStringLiteral("Error reading data from the connection."),
               QStringLiteral("Unable to complete network request to host \"192.168.1.10\".\n"
                              "-Failed to establish a connection."))
        << false;
}

// The box wraps a message within the screen, even inside a word, and lets the
// user select and copy it exactly as shown, through the one error display.
void TestErrorDisplay::longMessageStaysOnScreen()
{
    QFETCH(QString, message);
    QFETCH(bool, scrolls);
    TLookingDialogRunner dialogs;

    // The lambda captures message by reference, which is safe here because RunHandler runs it
    // before this method returns.
    RunHandler(dialogs, nullptr, [&message] { throw TError(message); });

    // The expected text comes from the same function that displayText checks. The recorded, shown
    // and copied texts must all equal it exactly.
    const QString shown = ErrorDisplayText(message);
    QCOMPARE(dialogs.ShownBoxes,
             QStringList(QStringLiteral("tst_error_display | stop icon | %1 | OK only | plain text")
                             .arg(shown)));
    QVERIFY(dialogs.BoxOnScreen);
    QCOMPARE(dialogs.ShownText, shown);
    QVERIFY(dialogs.TextWithinItsWidth);
    QCOMPARE(dialogs.TextScrolls, scrolls);
    QCOMPARE(dialogs.Copied, shown);
}

// Qt's file dialog and the buttons of its boxes take their texts from here.
void TestErrorDisplay::toolkitSpeaksItalian()
{
    // Installed on the running application; the two lookups then show that the file dialog's and
    // the standard buttons' contexts are translated.
    QVERIFY(InstallQtItalianTranslation(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Cerca in:"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
}

QTEST_MAIN(TestErrorDisplay)
#include "tst_error_display.moc"
