// The table's context menu on the file list and the text area, and its keys: each entry gives
// exactly what tabulix-report prints for the same table, in the text area or on the clipboard.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "DbfBuilder.h"
#include "FileListBox.h"
#include "GuiTestSupport.h"
#include "ParadoxBuilder.h"

namespace {

// How an entry is reached.
enum class Trigger { Key, FileListMenu, TextAreaMenu };

struct Entry {
    QString text;         // as the menu shows it
    QKeySequence key;     // as the menu shows it, and what the key does
    QStringList options;  // the companion's options for the same output
    bool toClipboard;
};

const QList<Entry>& entries() {
    static const QList<Entry> list{
        {"Get Structure", QKeySequence("Ctrl+G"), {}, false},
        {"Facts and Warnings", QKeySequence("Ctrl+F"), {"--facts"}, false},
        {"Copy as JSON", QKeySequence("Ctrl+J"), {"--json"}, true},
        {"Copy CREATE TABLE for PostgreSQL",
         QKeySequence("Ctrl+Shift+P"),
         {"--sql=postgresql"},
         true},
        {"Copy CREATE TABLE for SQLite", QKeySequence("Ctrl+Shift+S"), {"--sql=sqlite"}, true},
        // Runs off the window's thread; its text arrives when the check is done.
        {"Check the Records", QKeySequence("Ctrl+K"), {"--check"}, false},
    };
    return list;
}

QByteArray companionOutput(const QStringList& options, const QString& table) {
    QProcess companion;
    companion.start(QStringLiteral(TABULIX_REPORT_COMMAND), QStringList(options) << "--" << table);
    if (!companion.waitForFinished(30000) || companion.exitCode() != 0)
        qWarning() << "tabulix-report failed:" << companion.readAllStandardError();
    return companion.readAllStandardOutput();
}

// Opens the context menu of a control as a right click at `at` would, and hands the menu that
// comes up to `choose` while it is open.
void withContextMenu(QWidget* viewport, QPoint at, const std::function<void(QMenu*)>& choose) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        shown = true;
        choose(menu);
        if (menu->isVisible())
            menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    QVERIFY(shown);
}

QAction* actionNamed(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

}  // namespace

Q_DECLARE_METATYPE(Trigger)

class TableMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        // A folder name that is not plain ASCII, kept the same in every form's path.
        QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("Sales \u00e9t\u00e9")));
        m_tables = m_folder.path() + QStringLiteral("/Sales \u00e9t\u00e9");
        const std::string folder = QFile::encodeName(m_tables).toStdString();
        // A memo column without its memo file and a repeated name: warnings and renaming.
        DbfBuilder()
            .version(0x83)
            .field("NAME", 'C', 30)
            .field("name", 'C', 10)
            .field("AMOUNT", 'N', 10, 2)
            .field("NOTES", 'M', 10)
            .writeTo(folder + "/CUSTOMER.DBF");
        // Records whose check finds two problems: a date that is none, and one record fewer
        // than the header states.
        DbfBuilder()
            .field("DUE", 'D', 8)
            .addRecord("20240231")
            .recordCount(2)
            .writeTo(folder + "/LATE.DBF");
        // A key and an autoincrement counter: the statement's identity and primary key.
        ParadoxBuilder()
            .version(0x0C)
            .field(0x16, 4, "Id")
            .field(0x01, 30, "Company")
            .field(0x06, 8, "Amount")
            .keyFieldCount(1)
            .autoIncrement(8)
            .writeTo(folder + "/INVOICES.DB");
    }
    void init() { QVERIFY(QDir::setCurrent(m_tables)); }
    void cleanup() { QDir::setCurrent(QDir::tempPath()); }

    void eachEntryGivesTheCompanionsOutput_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("entry");
        QTest::addColumn<Trigger>("trigger");
        for (int entry = 0; entry < entries().size(); ++entry) {
            const QByteArray name = entries()[entry].text.toUtf8();
            QTest::addRow("%s by key", name.constData()) << "CUSTOMER.DBF" << entry << Trigger::Key;
            QTest::addRow("%s from the file list", name.constData())
                << "CUSTOMER.DBF" << entry << Trigger::FileListMenu;
            QTest::addRow("%s from the text area", name.constData())
                << "CUSTOMER.DBF" << entry << Trigger::TextAreaMenu;
            QTest::addRow("%s of a Paradox table", name.constData())
                << "INVOICES.DB" << entry << Trigger::Key;
        }
    }
    void eachEntryGivesTheCompanionsOutput() {
        QFETCH(QString, table);
        QFETCH(int, entry);
        QFETCH(Trigger, trigger);
        const Entry& wanted = entries()[entry];
        StartedProgram program;
        ErrorRecorder errors;
        auto* files = program.find<TFileListBox>("FileList1");
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        clickItem(*files, itemNamed(*files, table));
        richEdit->setPlainText("typed notes");
        QGuiApplication::clipboard()->setText("before");

        switch (trigger) {
            case Trigger::Key:
                richEdit->setFocus();
                QTest::keySequence(richEdit, wanted.key);
                break;
            case Trigger::FileListMenu:
            case Trigger::TextAreaMenu: {
                const bool onFiles = trigger == Trigger::FileListMenu;
                QWidget* viewport = onFiles ? files->viewport() : richEdit->viewport();
                const QPoint at =
                    onFiles ? files->visualRect(itemNamed(*files, table)).center() : QPoint(10, 10);
                withContextMenu(viewport, at, [&](QMenu* menu) {
                    QAction* action = actionNamed(*menu, wanted.text);
                    QVERIFY2(action != nullptr, qPrintable(wanted.text));
                    // The key is shown beside the entry.
                    QCOMPARE(action->shortcut(), wanted.key);
                    QVERIFY(action->isEnabled());
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                });
                break;
            }
        }

        const QByteArray expected = companionOutput(wanted.options, m_tables + "/" + table);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(errors.messages, QStringList());
        if (wanted.toClipboard) {
            QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), expected);
            QCOMPARE(richEdit->toPlainText(), QStringLiteral("typed notes"));
        } else {
            // A button's key clicks it a moment later, as a click shows it pressed.
            // The check runs off the window's thread; a loaded machine may take a while.
            QTRY_COMPARE_WITH_TIMEOUT(richEdit->toPlainText().toUtf8(), expected, 30000);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            // Read from the top: the caret is where the view starts.
            QCOMPARE(richEdit->textCursor().position(), 0);
        }
    }

    // Copies and the check's verdict tell a screen reader what was done, to which table (the
    // reports' news is tested with the text area).
    void eachEntryIsHeard_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("heard");
        QTest::newRow("JSON") << "CUSTOMER.DBF" << 2 << "JSON of CUSTOMER.DBF copied";
        QTest::newRow("PostgreSQL")
            << "CUSTOMER.DBF" << 3 << "CREATE TABLE for PostgreSQL of CUSTOMER.DBF copied";
        QTest::newRow("SQLite") << "CUSTOMER.DBF" << 4
                                << "CREATE TABLE for SQLite of CUSTOMER.DBF copied";
        QTest::newRow("check, problems") << "LATE.DBF" << 5 << "LATE.DBF: 2 problems";
    }
    void eachEntryIsHeard() {
        QFETCH(QString, table);
        QFETCH(int, entry);
        QFETCH(QString, heard);
        StartedProgram program;
        ErrorRecorder errors;
        auto* files = program.find<TFileListBox>("FileList1");
        clickItem(*files, itemNamed(*files, table));
        QTest::keySequence(files, entries()[entry].key);
        QWidget* status = program.find<QWidget>("SpokenStatus");
        QTRY_COMPARE_WITH_TIMEOUT(status->accessibleName(), heard, 30000);
        QVERIFY(status->isVisible());
        QCOMPARE(errors.messages, QStringList());
    }

    // With no table selected every entry is greyed out and its key does nothing; the first
    // entry says why.
    void withoutATableNothingHappens() {
        StartedProgram program;
        ErrorRecorder errors;
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        richEdit->setPlainText("kept");
        QGuiApplication::clipboard()->setText("before");
        for (const Entry& entry : entries()) QTest::keySequence(richEdit, entry.key);
        withContextMenu(richEdit->viewport(), QPoint(10, 10), [&](QMenu* menu) {
            const QList<QAction*> tableEntries = menu->actions().mid(
                menu->actions().indexOf(actionNamed(*menu, "Get Structure")) - 1);
            QVERIFY(!tableEntries.isEmpty());
            QCOMPARE(tableEntries.first()->text(),
                     QStringLiteral("No table is selected: select one in the list of tables"));
            QVERIFY(!tableEntries.first()->isEnabled());
            for (const Entry& entry : entries()) {
                QAction* action = actionNamed(*menu, entry.text);
                QVERIFY2(action != nullptr, qPrintable(entry.text));
                QVERIFY(!action->isEnabled());
            }
            // The text area's own entries stay: its plain Copy, beside the table's copies.
            const QList<QAction*> actions = menu->actions();
            QVERIFY(std::any_of(actions.begin(), actions.end(), [](QAction* action) {
                return action->text().section('\t', 0, 0).remove('&') == QStringLiteral("Copy");
            }));
        });
        QCOMPARE(richEdit->toPlainText(), QStringLiteral("kept"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(errors.messages, QStringList());
    }

    // A table that cannot be read: the error box as for Get Structure, nothing else changes.
    void aDamagedTableChangesNothing_data() {
        QTest::addColumn<int>("entry");
        for (int entry = 1; entry < entries().size(); ++entry)
            QTest::addRow("%s", entries()[entry].text.toUtf8().constData()) << entry;
    }
    void aDamagedTableChangesNothing() {
        QFETCH(int, entry);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        writeFile(folder.filePath("BROKEN.DBF"), "\x03short");
        QVERIFY(QDir::setCurrent(folder.path()));
        StartedProgram program;
        ErrorRecorder errors;
        auto* files = program.find<TFileListBox>("FileList1");
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        clickItem(*files, itemNamed(*files, "BROKEN.DBF"));
        richEdit->setPlainText("kept");
        QGuiApplication::clipboard()->setText("before");
        QTest::keySequence(richEdit, entries()[entry].key);
        QCOMPARE(errors.messages.size(), 1);
        QVERIFY2(errors.messages[0].contains("BROKEN.DBF"), qPrintable(errors.messages[0]));
        QCOMPARE(richEdit->toPlainText(), QStringLiteral("kept"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

private:
    QTemporaryDir m_folder;
    QString m_tables;
};

QTEST_MAIN(TableMenuTest)
#include "tst_tablemenu.moc"
