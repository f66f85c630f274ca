// The main window: browse to a table, get its structure report, print it, About and Exit.
#include "Unit1.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextCursor>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "EngineError.h"
#include "ExportFileDialog.h"
#include "FolderListing.h"
#include "Guarded.h"
#include "PathToOpen.h"
#include "PixelFont.h"
#include "ReadableText.h"
#include "RowExport.h"
#include "SpokenStatus.h"
#include "StructureReport.h"
#include "TableTexts.h"
#include "Unit2.h"
#include "WindowRole.h"

namespace {

// The table's file name readably, as a screen reader says it.
QString shownTableName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return readableName(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// What a screen reader hears once a structure report is shown: the table and its columns, as
// many as the report has blocks.
QString structureAnnouncement(std::string_view path, const TableFacts& facts) {
    const auto columns = std::count_if(facts.columns.begin(), facts.columns.end(),
                                       [](const ColumnFacts& column) { return !column.system; });
    // One substitution for all three: a name holding "%2" stays as it is.
    return QObject::tr("Structure of %1: %2 %3")
        .arg(shownTableName(path), QString::number(columns),
             columns == 1 ? QObject::tr("field") : QObject::tr("fields"));
}

// The verdict that a check's text gives after the table's path: "4 problems", "sound".
QString checkVerdict(const std::string& text, std::string_view path) {
    const std::string prefix = readableText(path) + ": ";
    if (!text.starts_with(prefix))
        return {};
    const std::size_t end = text.find_first_of(":\n", prefix.size());
    return QString::fromStdString(
        text.substr(prefix.size(), end == std::string::npos ? end : end - prefix.size()));
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), m_status(new SpokenStatus(this)) {
    // The pictures live in this static library: the linker keeps them only when asked to.
    Q_INIT_RESOURCE(tabulix);
    setupUi(this);
    describeWindowsAs(staticMetaObject.className(), QAccessible::Window);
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

    Table1.setPasswordPrompt(
        [this](const std::string& tablePath, bool retry) { return askPassword(tablePath, retry); });
    connect(&m_background, &BackgroundWork::cancelled, this, [this] {
        if (!m_cancelledNews.isEmpty())
            m_status->announce(m_cancelledNews);
    });
    createTableActions();
    // F5 lists the folder again, as file managers do; it is also watched for changes.
    auto* refresh = new QAction(tr("Refresh"), this);
    refresh->setShortcut(QKeySequence::Refresh);
    connect(refresh, &QAction::triggered, this, guarded([this] { DirectoryListBox1->refresh(); }));
    addAction(refresh);
    nameTheDriveBox();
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

// Ctrl+Tab and Ctrl+Shift+Tab move on from every control, as they do from the text area, where
// Tab types: a key that works in one place only is never learnt. Controls pass them up here.
void TForm1::keyPressEvent(QKeyEvent* event) {
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && event->modifiers().testFlag(Qt::ControlModifier)) {
        focusNextPrevChild(event->key() == Qt::Key_Tab &&
                           !event->modifiers().testFlag(Qt::ShiftModifier));
        return;
    }
    QWidget::keyPressEvent(event);
}

// On Linux a screen reader takes a drop-down list's name from the label it is labelled by (the
// accessible name gives way to the text shown), and says no value beside it: a label that is
// never shown, beside the design, names the box and the volume it shows.
void TForm1::nameTheDriveBox() {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("DriveLabel"));
    label->setBuddy(DriveComboBox1);
    label->hide();
    // The volume shown goes with the name: a screen reader says the label, not the value.
    const QString name = DriveComboBox1->accessibleName();
    auto follow = [label, name](const QString& volume) {
        label->setText(volume.isEmpty() ? name : tr("%1: %2").arg(name, volume));
    };
    follow(DriveComboBox1->currentText());
    connect(DriveComboBox1, &QComboBox::currentTextChanged, label, follow);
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
    for (QAction* action : m_tableActions) action->setEnabled(!Table1.TableName().empty());
}

void TForm1::Button1Click() {
    if (FileList1->FileName().empty())
        return;
    {
        TRichEditLines::Batch batch(RichEdit1->Lines());
        writeStructureReport(FileList1->FileName(), Table1, RichEdit1->Lines());
    }
    showReportFromTop(structureAnnouncement(FileList1->FileName(), Table1.Facts()));
}

void TForm1::FactsClick() {
    if (FileList1->FileName().empty())
        return;
    {
        TRichEditLines::Batch batch(RichEdit1->Lines());
        writeReportWithFacts(FileList1->FileName(), Table1, RichEdit1->Lines());
    }
    showReportFromTop(tr("Facts and warnings of %1").arg(shownTableName(FileList1->FileName())));
}

void TForm1::CopyJsonClick() {
    if (readSelectedTable())
        copyToClipboard(jsonLine(FileList1->FileName(), Table1.Facts()), tr("JSON"));
}

void TForm1::CopySqlClick(SqlDialect dialect) {
    if (readSelectedTable())
        copyToClipboard(sqlStatement(Table1.Facts(), dialect),
                        dialect == SqlDialect::PostgreSql ? tr("CREATE TABLE for PostgreSQL")
                                                          : tr("CREATE TABLE for SQLite"));
}

void TForm1::copyToClipboard(const std::string& text, const QString& what) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    m_status->announce(tr("%1 of %2 copied").arg(what, shownTableName(FileList1->FileName())));
}

void TForm1::CheckClick() {
    if (FileList1->FileName().empty())
        return;
    // Opened on its own, with a prompt that keeps the answer: an encrypted table's data blocks
    // are deciphered with the same password. It is held only as long as the check runs.
    TTable table;
    std::optional<std::string> password;
    table.setPasswordPrompt([this, &password](const std::string& tablePath, bool retry) {
        password = askPassword(tablePath, retry);
        return password;
    });
    table.setTableName(FileList1->FileName());
    table.setActive(true);
    table.setActive(false);
    showInBackground(
        tr("Checking the records"),
        [path = FileList1->FileName(), facts = table.Facts(),
         password = std::move(password)](const WorkControl& work) {
            return checkLine(path, checkTable(facts, {work.progress, work.cancel, password}));
        },
        [path = FileList1->FileName()](const std::string& text) {
            return tr("%1: %2").arg(shownTableName(path), checkVerdict(text, path));
        },
        tr("Check cancelled; the report is unchanged"));
}

void TForm1::ExportRowsClick() {
    const std::string path = FileList1->FileName();
    if (path.empty() || m_background.running())
        return;
    // Read first, so that a table that cannot be read fails before the dialog, and an
    // encrypted one asks its password once: the session keeps it for the export's own open.
    if (!readSelectedTable())
        return;
    const QString tableFile = QFile::decodeName(QByteArray::fromStdString(path));
    const QFileInfo table(tableFile);
    if (m_exportFolder.isEmpty())
        m_exportFolder = QDir::homePath();
    const std::optional<ExportChoice> output =
        askExportFile(this, m_exportFolder, table.completeBaseName().toLower());
    if (!output)
        return;
    m_exportFolder =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(output->path))).absolutePath();
    // Refused before any work, so the message comes at once; the file itself is made new, so
    // a file that appears meanwhile is not replaced either.
    if (QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(output->path))))
        throw EngineError(
            "The file exists already; an export never replaces a file: choose a new name",
            output->path);
    TableExportRequest request;
    request.path = path;
    request.password = [this](const std::string& tablePath, bool retry) {
        return askPassword(tablePath, retry);
    };
    auto exporter = std::make_shared<TableExport>(output->format);
    RowExportJob job{exporter, exporter->open(request), *output};
    showInBackground(
        tr("Exporting the rows"),
        [job = std::move(job)](const WorkControl& work) { return runRowExport(job, work); },
        [](const std::string& text) {
            return QString::fromStdString(text.substr(0, text.find('\n')));
        },
        tr("Export cancelled; no file was written"),
        // Cancelled as the file got its name: it goes, as the news says.
        [file = QFile::decodeName(QByteArray::fromStdString(output->path))] {
            QFile::remove(file);
        });
}

std::optional<std::string> TForm1::askPassword(const std::string& tablePath, bool retry) {
    std::optional<std::string> password = m_passwords.ask(tablePath, retry);
    // The table names itself on the message's last line.
    if (!password && retry)
        throw EngineError("The password is wrong");
    return password;
}

bool TForm1::readSelectedTable() {
    if (FileList1->FileName().empty())
        return false;
    Table1.setActive(true);
    Table1.setActive(false);
    return true;
}

// The text is read from its first line, so the caret goes there too: a screen reader or the
// arrow keys start where the eye does.
void TForm1::showReportFromTop(const QString& announcement) {
    RichEdit1->moveCursor(QTextCursor::Start);
    RichEdit1->ensureCursorVisible();
    if (!announcement.isEmpty())
        m_status->announce(announcement);
}

void TForm1::createTableActions() {
    // Ctrl+G belongs to the "Get Structure" button; the menu only shows it.
    QAction* report = addTableAction(tr("Get Structure"), QKeySequence(Qt::CTRL | Qt::Key_G),
                                     [this] { Button1Click(); });
    report->setShortcutContext(Qt::WidgetShortcut);
    addTableAction(tr("Facts and Warnings"), QKeySequence(Qt::CTRL | Qt::Key_F),
                   [this] { FactsClick(); });
    addTableAction(tr("Copy as JSON"), QKeySequence(Qt::CTRL | Qt::Key_J),
                   [this] { CopyJsonClick(); });
    addTableAction(tr("Copy CREATE TABLE for PostgreSQL"),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
                   [this] { CopySqlClick(SqlDialect::PostgreSql); });
    addTableAction(tr("Copy CREATE TABLE for SQLite"),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                   [this] { CopySqlClick(SqlDialect::Sqlite); });
    addTableAction(tr("Check the Records"), QKeySequence(Qt::CTRL | Qt::Key_K),
                   [this] { CheckClick(); });
    addTableAction(tr("Export Rows..."), QKeySequence(Qt::CTRL | Qt::Key_E),
                   [this] { ExportRowsClick(); });

    FileList1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileList1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        showTableMenu(menu, FileList1->viewport(), at);
    });
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The text area's own editing entries first, then the table's.
        std::unique_ptr<QMenu> menu(RichEdit1->createStandardContextMenu(at));
        menu->addSeparator();
        showTableMenu(*menu, RichEdit1->viewport(), at);
    });
    FileList1Change();
}

QAction* TForm1::addTableAction(const QString& text, const QKeySequence& key,
                                std::function<void()> handler) {
    auto* action = new QAction(text, this);
    action->setShortcut(key);
    // Each key works from every control of the window, as the buttons' keys do.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, guarded(std::move(handler)));
    addAction(action);
    m_tableActions << action;
    return action;
}

void TForm1::showTableMenu(QMenu& menu, QWidget* over, const QPoint& position) {
    // Entries that are merely greyed out say nothing to a screen reader: the first one says why.
    if (Table1.TableName().empty())
        menu.addAction(tr("No table is selected: select one in the list of tables"))
            ->setEnabled(false);
    menu.addActions(m_tableActions);
    menu.exec(over->mapToGlobal(position));
}

void TForm1::showInBackground(const QString& label, BackgroundWork::Work work, DoneNews done,
                              const QString& cancelled, BackgroundWork::Undo undo) {
    if (!m_background.running())
        m_cancelledNews = cancelled;
    m_background.start(
        label, std::move(work),
        [this, done = std::move(done)](const std::string& text) {
            {
                TRichEditLines::Batch batch(RichEdit1->Lines());
                RichEdit1->Lines().Clear();
                addLines(text, RichEdit1->Lines());
            }
            showReportFromTop(done ? done(text) : QString());
        },
        std::move(undo));
}

void TForm1::SpeedButton2Click() {
    const QString printer = RichEdit1->Print(QStringLiteral("structure"));
    m_status->announce(tr("Sent to printer %1").arg(printer));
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
                return askPassword(tablePath, retry);
            });
            table.setTableName(target.path);
            table.setActive(true);
            {
                TRichEditLines::Batch batch(RichEdit1->Lines());
                writeStructureReport(target.path, table, RichEdit1->Lines());
            }
            showReportFromTop(structureAnnouncement(target.path, table.Facts()));
            break;
        }
    }
}
