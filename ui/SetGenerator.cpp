#include "SetGenerator.h"

#include "ApplicationTitle.h"
#include "Attachment.h"
#include "CentredMessageBox.h"
#include "DialogRunner.h"
#include "ErrorDisplay.h"
#include "GeneratorTargets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

namespace
{

// The window is laid out in pixels at 96 dpi and scaled to the screen.
class TLayout
{
public:
    explicit TLayout(const QScreen *screen) : Scale(screen->logicalDotsPerInch() / 96.0) {}

    QRect Scaled(int left, int top, int width, int height) const
    {
        return {qRound(left * Scale), qRound(top * Scale), qRound(width * Scale),
                qRound(height * Scale)};
    }

private:
    qreal Scale;
};

template <typename TControl>
TControl *MakeControl(QWidget *window, const char *name, const QRect &geometry)
{
    auto *control = new TControl(window);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

// The layout was drawn for a narrower typeface than most platforms have:
// labels grow to their text rather than cut it, into the room left between
// them and the controls to their right.
void MakeLabel(QWidget *window, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = MakeControl<QLabel>(window, name, geometry);
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->resize(label->size().expandedTo(label->sizeHint()));
}

QPushButton *MakeButton(QWidget *window, const char *name, const QString &text, const QString &hint,
                        const QRect &geometry)
{
    auto *button = MakeControl<QPushButton>(window, name, geometry);
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

// 8-point type, the size the fixed layout was drawn for, in the platform's
// own typeface.
QFont ControlFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

} // namespace

TForm1::TForm1(TDialogRunner &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Dialogs(dialogs)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Generatori"));
    setFont(ControlFont());
    CreateControls();
    SetTabOrder();
    EditFile->setFocus();

    const QScreen *screen = this->screen();
    setFixedSize(TLayout(screen).Scaled(0, 0, 374, 127).size());
    move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TForm1::CreateControls()
{
    const TLayout layout(screen());
    MakeLabel(this, "Label2", QStringLiteral("Reimposta generatori tabelle"),
              layout.Scaled(8, 16, 134, 13));
    MakeLabel(this, "LabelFile", QStringLiteral("File:"), layout.Scaled(8, 40, 19, 13));
    EditFile = MakeControl<QLineEdit>(this, "EditFile", layout.Scaled(64, 40, 246, 21));
    Button4 = MakeButton(this, "Button4", QStringLiteral("Sfoglia"), QStringLiteral("Apri file"),
                         layout.Scaled(312, 40, 51, 25));
    MakeLabel(this, "Label1", QStringLiteral("Tabella"), layout.Scaled(8, 72, 35, 13));
    ComboBox1 = MakeControl<QComboBox>(this, "ComboBox1", layout.Scaled(64, 68, 297, 21));
    ComboBox1->addItems(GeneratorTargetCaptions());
    ComboBox1->setCurrentIndex(0);
    Button2 = MakeButton(this, "Button2", QStringLiteral("Avvia singolo"),
                         QStringLiteral("Reimposta il generatore selezionato"),
                         layout.Scaled(64, 94, 105, 25));
    Button3 =
        MakeButton(this, "Button3", QStringLiteral("Avvia Tutti"),
                   QStringLiteral("Reimposta tutti i generatori"), layout.Scaled(176, 95, 107, 25));
    Button1 = MakeButton(this, "Button1", QStringLiteral("Esci"), QString(),
                         layout.Scaled(288, 95, 75, 25));

    ConnectHandler(Button1, &TForm1::Button1Click);
    ConnectHandler(Button2, &TForm1::Button2Click);
    ConnectHandler(Button3, &TForm1::Button3Click);
    ConnectHandler(Button4, &TForm1::Button4Click);
}

// The browse button stands beside the file field but is reached after the
// two run buttons.
void TForm1::SetTabOrder()
{
    setTabOrder(EditFile, ComboBox1);
    setTabOrder(ComboBox1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button1);
}

void TForm1::ConnectHandler(QPushButton *button, void (TForm1::*handler)())
{
    connect(button, &QPushButton::clicked, this, [this, handler] {
        RunHandler(Dialogs, this, [this, handler] { (this->*handler)(); });
    });
}

// The database engine is brought up while the user names the file, once the
// window is on screen: started earlier it would hold up the window's start.
void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { Reset.Prepare(); });
}

// Closing always works, also while a reset runs: the reset is aborted, so
// that it ends at once and releases its attachment (see
// TGeneratorReset::Abort for what its target keeps).
void TForm1::closeEvent(QCloseEvent *event)
{
    Reset.Abort();
    QWidget::closeEvent(event);
}

bool TForm1::WaitForAbortedRun(std::chrono::milliseconds timeout)
{
    return Reset.WaitForThread(timeout);
}

void TForm1::FormCreate()
{
    OpenDialog1InitialDir = QCoreApplication::applicationDirPath() + QStringLiteral("/database");
}

namespace
{

// The size, the type and the date tell a database from its backups, and at
// their default widths Windows' long type names and a scaled font cut them
// short: each fits its contents, and the name takes the rest of a dialog
// wide enough for all four.
void FitColumnsToContents(QFileDialog &dialog)
{
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView *header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    constexpr int dialogWidthInCharacters = 110;
    dialog.resize(
        qMax(dialog.width(), dialog.fontMetrics().averageCharWidth() * dialogWidthInCharacters),
        dialog.height());
}

} // namespace

// Built on the first "Sfoglia" and kept: building it reads the folder, the icon
// and file-type databases and loads image plugins, which would otherwise more
// than double the time until the window first shows.
QFileDialog &TForm1::OpenDialog()
{
    if (!OpenDialog1) {
        OpenDialog1 = new QFileDialog(this);
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        // Qt's own dialog rather than the desktop's, so that it speaks Italian too.
        OpenDialog1->setOptions(QFileDialog::DontUseNativeDialog |
                                QFileDialog::HideNameFilterDetails);
        OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
        OpenDialog1->setNameFilter(QStringLiteral("Database (*.fdb *.gdb)"));
        FitColumnsToContents(*OpenDialog1);
        // A folder that is missing, or a file in its place, would open the
        // dialog on an empty "Computer" view.
        OpenDialog1->setDirectory(QFileInfo(OpenDialog1InitialDir).isDir() ? OpenDialog1InitialDir
                                                                           : QDir::homePath());
    }
    return *OpenDialog1;
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::Button2Click()
{
    // The selector lists the clinic's seven in their order.
    StartRun([path = TypedDatabaseName(EditFile->text()),
              link = GeneratorTargets.at(ComboBox1->currentIndex()).Link](TGeneratorReset &reset) {
        reset.ResetGenerator(path, link);
    });
}

void TForm1::Button3Click()
{
    StartRun([path = TypedDatabaseName(EditFile->text())](TGeneratorReset &reset) {
        reset.ResetAllGenerators(path, ClinicLinks());
    });
}

void TForm1::Button4Click()
{
    if (Reset.IsRunning())
        return;
    if (const std::optional<QString> path = Dialogs.Run(OpenDialog()))
        EditFile->setText(QDir::toNativeSeparators(*path));
}

// One reset at a time, with no progress shown: while it runs, the pointer
// says the program is busy, and the buttons other than "Esci" do nothing.
void TForm1::StartRun(TBackgroundReset::TWork work)
{
    if (Reset.IsRunning())
        return;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    Reset.Start(std::move(work), [this](const std::exception_ptr &error) { RunFinished(error); });
}

void TForm1::RunFinished(const std::exception_ptr &error)
{
    QGuiApplication::restoreOverrideCursor();
    // Closed during the run: the run was aborted on purpose.
    if (!isVisible())
        return;
    RunHandler(Dialogs, this, [this, &error] {
        if (error)
            std::rethrow_exception(error);
        ShowSuccessMessage();
    });
}

void TForm1::ShowSuccessMessage()
{
    TCentredMessageBox box(QMessageBox::NoIcon, ApplicationTitle(),
                           QStringLiteral("Operazione effettuata con successo"), this);
    Dialogs.Run(box);
}
