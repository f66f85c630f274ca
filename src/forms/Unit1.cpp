// The main window: browse to a table, get its structure report, print it, About and Exit.
#include "Unit1.h"

#include "Guarded.h"
#include "PathToOpen.h"
#include "PixelFont.h"
#include "StructureReport.h"
#include "Unit2.h"

#include <utility>

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    // The pictures live in this static library: the linker keeps them only when asked to.
    Q_INIT_RESOURCE(tabulix);
    setupUi(this);
    // A fixed dialog frame: close box and help button, no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setPixelFont(*this, 11, QFont::SansSerif);
    setPixelFont(*RichEdit1, 11, QFont::SansSerif);
    RichEdit1->setFocus();

    DriveComboBox1->setDirList(DirectoryListBox1);
    connect(FileList1, &TFileListBox::changed, this, guarded([this] { FileList1Change(); }));
    // Enter or a double click on a file does what "Get Structure" does.
    connect(FileList1, &TFileListBox::chosen, this, guarded([this] { Button1Click(); }));
    DirectoryListBox1->setFileList(FileList1);
    connect(SpeedButton1, &QToolButton::clicked, this, guarded([this] { Button1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, guarded([this] { SpeedButton2Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guarded([this] { SpeedButton4Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guarded([this] { SpeedButton3Click(); }));

    Table1.setPasswordPrompt([this](const std::string& tablePath, bool retry) {
        return m_passwordDialog.ask(tablePath, retry);
    });
    runGuarded([this] { FormCreate(); });
    m_drops.watch(this);
    m_drops.watch(RichEdit1->viewport());
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Queued until this window has been handed to the window manager: X11 managers keep a
    // tool window above its owner only when the owner was mapped first.
    QMetaObject::invokeMethod(
        this, [this] { runGuarded([this] { FormShow(); }); }, Qt::QueuedConnection);
    if (m_pathWhenShown) {
        QMetaObject::invokeMethod(
            this,
            [this, path = *std::exchange(m_pathWhenShown, std::nullopt)] {
                runGuarded([&] { openPath(path); });
            },
            Qt::QueuedConnection);
    }
}

void TForm1::FormCreate() {
    move(pos().x(), 30);
    move(30, pos().y());
}

void TForm1::FormShow() {
    // At start the main window keeps the activation, with the About window standing above it.
    if (m_aboutWindow == nullptr)
        return;
    m_aboutWindow->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_aboutWindow->show();
    m_aboutWindow->raise();
    m_aboutWindow->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void TForm1::FileList1Change() {
    Table1.setTableName(FileList1->FileName());
}

void TForm1::Button1Click() {
    writeStructureReport(FileList1->FileName(), Table1, RichEdit1->Lines());
}

void TForm1::SpeedButton2Click() {
    RichEdit1->Print(QStringLiteral("structure"));
}

void TForm1::SpeedButton4Click() {
    if (m_aboutWindow == nullptr)
        return;
    // Brought forward and given the keyboard, even when it is already shown.
    m_aboutWindow->show();
    m_aboutWindow->raise();
    m_aboutWindow->activateWindow();
}

void TForm1::SpeedButton3Click() {
    close();
}

void TForm1::openPath(const std::string& path) {
    const PathToOpen target = classifyPath(path);
    switch (target.kind) {
        case PathToOpen::Kind::Folder:
            DirectoryListBox1->setNativeDirectory(target.folder);
            break;
        case PathToOpen::Kind::Table:
            DirectoryListBox1->setNativeDirectory(target.folder);
            if (FileList1->selectFile(target.name))
                Button1Click();
            break;
        case PathToOpen::Kind::Other: {
            // Nothing the lists show: opened as it is, so the engine says what is wrong with it.
            // A table of its own, so that Table1 keeps naming the selected file.
            TTable table;
            table.setPasswordPrompt([this](const std::string& tablePath, bool retry) {
                return m_passwordDialog.ask(tablePath, retry);
            });
            table.setTableName(target.path);
            table.setActive(true);
            writeStructureReport(target.path, table, RichEdit1->Lines());
            break;
        }
    }
}
