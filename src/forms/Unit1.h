// The main window: browse to a table, get its structure report, print it, About and Exit.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BackgroundWork.h"
#include "CreateTableSql.h"
#include "Guarded.h"
#include "PasswordDialog.h"
#include "PathDrops.h"
#include "SessionPasswords.h"
#include "Table.h"
#include "ui_Unit1.h"

class QAction;
class QMenu;
class SpokenStatus;
class TForm2;

class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The About window that showing this window and "About" bring up.
    void setAboutWindow(TForm2* aboutWindow) { m_aboutWindow = aboutWindow; }

    TTable Table1;

    // Browses to a folder, or to a table's folder, selects the table and gets its structure,
    // as the user would by hand; failures go to the error box. Drops on the window come here.
    void openPath(const std::string& path);
    // The same once the window is up, for the command line.
    void openPathWhenShown(const std::string& path) { m_pathWhenShown = path; }

    // What a screen reader hears once background work is done, made from the work's text.
    using DoneNews = std::function<QString(const std::string& text)>;
    // Runs work that can take long off this window's thread, with progress and Cancel; its
    // text then replaces the text area's, as a report does. A cancelled or failed run leaves
    // the text area as it was. A screen reader then hears done, or cancelled, when given.
    void showInBackground(const QString& label, BackgroundWork::Work work, DoneNews done = {},
                          const QString& cancelled = {}, BackgroundWork::Undo undo = {});
    BackgroundWork& background() { return m_background; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FileList1Change();
    void Button1Click();
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpeedButton3Click();
    // The context menu's own entries.
    void FactsClick();
    void CopyJsonClick();
    void CopySqlClick(SqlDialect dialect);
    void CheckClick();
    void ExportRowsClick();

    void createTableActions();
    void nameTheDriveBox();
    QAction* addTableAction(const QString& text, const QKeySequence& key,
                            std::function<void()> handler);
    void showTableMenu(QMenu& menu, QWidget* over, const QPoint& position);
    // Copies text to the clipboard and says so: what of which table.
    void copyToClipboard(const std::string& text, const QString& what);
    // The selected table opened and closed again, so that Table1.Facts() describes it.
    bool readSelectedTable();
    // The text shown from its top, and the news said to a screen reader.
    void showReportFromTop(const QString& announcement);
    // Every table's password prompt: a password that opened the table this session, else the
    // dialog. Cancelling after a wrong password fails the open as a wrong password.
    std::optional<std::string> askPassword(const std::string& tablePath, bool retry);

    TForm2* m_aboutWindow = nullptr;
    QString m_cancelledNews;  // of the background work that runs
    // Where the save dialog of an export opens: the home folder, then the last export's folder;
    // never the tables' own unasked, since nothing is written beside them by default.
    QString m_exportFolder;
    // Made when a table first asks for a password: most sessions never need it, and it is not
    // built before the window's first frame.
    std::unique_ptr<PasswordDialog> m_passwordDialog;
    SessionPasswords m_passwords{[this](const std::string& tablePath, bool retry) {
        if (!m_passwordDialog)
            m_passwordDialog = std::make_unique<PasswordDialog>(this);
        return m_passwordDialog->ask(tablePath, retry);
    }};
    PathDrops m_drops{this,
                      [this](const std::string& path) { runGuarded([&] { openPath(path); }); }};
    std::optional<std::string> m_pathWhenShown;
    QList<QAction*> m_tableActions;
    BackgroundWork m_background{this};
    SpokenStatus* m_status;
};
