// The main window by keyboard and screen reader: leaving the text area, getting a table's
// structure and the other buttons' work by key, keys that must type nothing, accessible names.
#include <QAccessible>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "DbfBuilder.h"
#include "DirectoryListBox.h"
#include "FileListBox.h"
#include "GuiTestSupport.h"

namespace {

// What a key does in the main window besides (not) typing.
enum class Effect { Nothing, Report, PrintTried, Closed };

}  // namespace

// Makes Effect usable as a test data column, in addColumn and QFETCH. The macro specialises a Qt
// template, so it stands at global scope, after the unnamed namespace is closed and ahead of the
// first use.
Q_DECLARE_METATYPE(Effect)

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Printing must find no printer rather than use the machine's own: a scheduler socket
        // that does not exist.
        QVERIFY(m_noScheduler.isValid());
        // The path lies inside a temporary directory that lives as long as the test object, and
        // nothing here creates the socket, so connecting fails for the whole run. It is set before
        // any test starts the program. PRINTER and LPDEST are cleared because they can name a
        // default printer by themselves.
        qputenv("CUPS_SERVER", QFile::encodeName(m_noScheduler.filePath("no-cupsd.sock")));
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
    }
    // Runs before each data row, so every row gets its own folder with two tables and a subfolder
    // without tables. The folder becomes the current directory here because the tests create
    // StartedProgram afterwards and expect it to list that directory.
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        const std::string folder = QFile::encodeName(m_folder->path()).toStdString();
        // The names matter: the tests of Enter and Down expect ORDERS.DBF as the first row and
        // PARTS.DBF as the second.
        DbfBuilder().field("COMPANY", 'C', 30).writeTo(folder + "/ORDERS.DBF");
        DbfBuilder().field("PART", 'N', 6).writeTo(folder + "/PARTS.DBF");
        QVERIFY(QDir(m_folder->path()).mkdir("sub"));
        QVERIFY(QDir::setCurrent(m_folder->path()));
        // Read back from the system instead of taken from m_folder: if the temporary path runs
        // through a symbolic link, the two spellings can differ, and the tests compare this string
        // with paths taken from the current directory.
        m_path = QDir::currentPath();
    }
    void cleanup() {
        // Leaves the folder before it is deleted, so that the process never stands in a removed
        // directory. It also undoes the tests that move to "sub" or to the root.
        QDir::setCurrent(QDir::tempPath());
        m_folder.reset();
    }

    // focusOn is the object name of the control that must have the focus afterwards; typed is the
    // whole text expected in the area, which starts out empty.
    void ctrlTabLeavesTheTextArea_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Ctrl+Tab: forward")
            << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ControlModifier) << "DriveComboBox1"
            << "";
        // The key a keyboard sends for Ctrl+Shift+Tab, and the one some input methods send.
        QTest::newRow("Ctrl+Shift+Tab: back")
            << int(Qt::Key_Backtab) << (Qt::ControlModifier | Qt::ShiftModifier) << "FileList1"
            << "";
        QTest::newRow("Ctrl+Shift+Tab as Tab: back")
            << int(Qt::Key_Tab) << (Qt::ControlModifier | Qt::ShiftModifier) << "FileList1"
            << "";
        // The counterpart of the other rows: without a modifier the key must still belong to the
        // text, so the focus stays and one tab character appears.
        QTest::newRow("Tab types a tab")
            << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << "RichEdit1"
            << "\t";
    }
    void ctrlTabLeavesTheTextArea() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, focusOn);
        QFETCH(QString, typed);
        StartedProgram program;
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        // A precondition: the program starts with the focus in the text area. Without it, the
        // focus found after the key would not show that the key moved it.
        QCOMPARE(QApplication::focusWidget(), richEdit);
        QTest::keyClick(richEdit, Qt::Key(key), modifiers);
        QCOMPARE(QApplication::focusWidget()->objectName(), focusOn);
        QCOMPARE(richEdit->toPlainText(), typed);
    }

    // The same keys move on from the other controls, where Tab alone already does.
    void ctrlTabMovesOnFromEveryControl_data() {
        // Together with the rows for the text area, these describe one ring: RichEdit1,
        // DriveComboBox1, DirectoryListBox1, FileList1 and back to RichEdit1. A control added to
        // the chain changes the expected neighbours here and the number of Tab presses in
        // theWholePathByKeyboard.
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("focusOn");
        const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
        const Qt::KeyboardModifiers ctrlShift(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("drives, forward")
            << "DriveComboBox1" << int(Qt::Key_Tab) << ctrl << "DirectoryListBox1";
        QTest::newRow("folders, back")
            << "DirectoryListBox1" << int(Qt::Key_Backtab) << ctrlShift << "DriveComboBox1";
        QTest::newRow("tables, forward") << "FileList1" << int(Qt::Key_Tab) << ctrl << "RichEdit1";
        QTest::newRow("tables, back as Tab")
            << "FileList1" << int(Qt::Key_Tab) << ctrlShift << "DirectoryListBox1";
    }
    void ctrlTabMovesOnFromEveryControl() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, focusOn);
        StartedProgram program;
        auto* widget = program.find<QWidget>(qPrintable(from));
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key(key), modifiers);
        QCOMPARE(QApplication::focusWidget()->objectName(), focusOn);
        // Matters most for "tables, forward", where the focus arrives in the text area: the key
        // that brought it there must not type a tab as well.
        QCOMPARE(program.find<QPlainTextEdit>("RichEdit1")->toPlainText(), QString());
    }

    // Each key pressed in the text area, which holds typed text and the focus, with a table
    // selected: what it does, and that it types nothing.
    void keysInTheTextArea_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Effect>("effect");
        const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
        const Qt::KeyboardModifiers alt(Qt::AltModifier);
        QTest::newRow("Ctrl+G gets the structure") << int(Qt::Key_G) << ctrl << Effect::Report;
        QTest::newRow("Ctrl+P prints") << int(Qt::Key_P) << ctrl << Effect::PrintTried;
        QTest::newRow("Ctrl+Q leaves") << int(Qt::Key_Q) << ctrl << Effect::Closed;
        QTest::newRow("F1 stays inert")
            << int(Qt::Key_F1) << Qt::KeyboardModifiers() << Effect::Nothing;
        QTest::newRow("Alt+O: no control's") << int(Qt::Key_O) << alt << Effect::Nothing;
        QTest::newRow("Alt+Shift+X: no control's")
            << int(Qt::Key_X) << (alt | Qt::ShiftModifier) << Effect::Nothing;
        QTest::newRow("Alt+5: no control's") << int(Qt::Key_5) << alt << Effect::Nothing;
    }
    void keysInTheTextArea() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Effect, effect);
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        // The table is selected first, since the click may take the focus; the text area gets it
        // back before anything is typed.
        clickItem(*files, itemNamed(*files, "ORDERS.DBF"));
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        richEdit->setFocus();
        // Known text makes both outcomes visible: a stray character would change "notes", while a
        // report has to replace it.
        QTest::keyClicks(richEdit, "notes");
        // Created after the set-up and just before the key, so that the messages compared below
        // belong to the key.
        ErrorRecorder errors;

        QTest::keyClick(richEdit, Qt::Key(key), modifiers);
        // An expected effect is polled for, as it may need the event loop to run. The absence of
        // an effect cannot be polled for, so that case waits a fixed time and leaves the proof to
        // the checks after the switch.
        switch (effect) {
            case Effect::Report:
                QTRY_VERIFY(richEdit->toPlainText().startsWith("The fields of table "));
                checkItIsTheButtonsReport(program);
                break;
            case Effect::PrintTried:
                // No printer is found here: the message shows that printing was asked for.
                QTRY_COMPARE(errors.messages.size(), 1);
                QVERIFY2(errors.messages[0].contains("printer"), qPrintable(errors.messages[0]));
                break;
            case Effect::Closed:
                QTRY_VERIFY(!program.form1->isVisible());
                break;
            case Effect::Nothing:
                // Long enough for a button pressed by a shortcut to have acted.
                QTest::qWait(300);
                break;
        }
        // Each of the three checks is skipped only for the effect that is meant to break it. For
        // Ctrl+P, for example, one message has been recorded, yet the text must still be "notes"
        // and the window visible. A new Effect value has to be weighed against all three.
        if (effect != Effect::Report)
            QCOMPARE(richEdit->toPlainText(), QStringLiteral("notes"));
        if (effect != Effect::PrintTried)
            QCOMPARE(errors.messages, QStringList());
        if (effect != Effect::Closed)
            QVERIFY(program.form1->isVisible());
    }

    // The text area has no row here because keysInTheTextArea already presses Ctrl+G there.
    void shortcutsWorkFromEveryControl_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("drives") << "DriveComboBox1";
        QTest::newRow("folders") << "DirectoryListBox1";
        QTest::newRow("tables") << "FileList1";
    }
    void shortcutsWorkFromEveryControl() {
        QFETCH(QString, control);
        StartedProgram program;
        QWidget* widget = focusWithOrdersSelected(program, control);
        ErrorRecorder errors;
        QTest::keyClick(widget, Qt::Key_G, Qt::ControlModifier);
        // The slash and the words after the name pin down the end of the report's first line, so
        // the match needs a path ending in exactly this file name.
        QTRY_VERIFY(
            program.find<QPlainTextEdit>("RichEdit1")->toPlainText().contains("/ORDERS.DBF are :"));
        // The shortcut works without moving the focus, so a keyboard user stays at the control
        // they were on.
        QCOMPARE(QApplication::focusWidget(), widget);
        QCOMPARE(errors.messages, QStringList());
    }

    void tooltipsNameTheShortcuts_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("Get Structure") << "SpeedButton1"
                                       << "Ctrl+G";
        QTest::newRow("Print structure") << "SpeedButton2"
                                         << "Ctrl+P";
        QTest::newRow("Exit") << "SpeedButton3"
                              << "Ctrl+Q";
        QTest::newRow("About") << "SpeedButton4"
                               << "Ctrl+I";
    }
    void tooltipsNameTheShortcuts() {
        QFETCH(QString, button);
        QFETCH(QString, shortcut);
        StartedProgram program;
        auto* speedButton = program.find<QToolButton>(qPrintable(button));
        QVERIFY(speedButton->toolTip().contains(shortcut));
        // The tooltip and the real shortcut are checked against the same column, so changing one
        // without the other fails.
        QCOMPARE(speedButton->shortcut(), QKeySequence(shortcut));
        // The buttons stay out of the focus chain, their captions unchanged.
        QCOMPARE(speedButton->focusPolicy(), Qt::NoFocus);
        // In a Qt button's text an ampersand makes a mnemonic, which would bring in an Alt key and
        // replace the shortcut set on the button. The Alt rows of keysInTheTextArea watch the same
        // rule from the keyboard side.
        QVERIFY(!speedButton->text().contains('&'));
    }

    void enterOrDoubleClickOnAFileGetsItsStructure_data() {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Enter") << false;
        QTest::newRow("double click") << true;
    }
    void enterOrDoubleClickOnAFileGetsItsStructure() {
        QFETCH(bool, doubleClick);
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        ErrorRecorder errors;
        if (doubleClick) {
            doubleClickItem(*files, itemNamed(*files, "PARTS.DBF"));
        } else {
            clickItem(*files, itemNamed(*files, "PARTS.DBF"));
            // The click before it only selects the table; Return is what must ask for the report.
            QTest::keyClick(files, Qt::Key_Return);
        }
        // Checked without waiting: the report must be complete when the key or double click has
        // been handled.
        QCOMPARE(errors.messages, QStringList());
        QVERIFY(richEdit->toPlainText().contains("/PARTS.DBF are :"));
        checkItIsTheButtonsReport(program);
    }

    // Tabbing into the list marks its first table as the current row without selecting it:
    // Enter takes that row. A list without tables has no row to take.
    void enterActsOnTheCurrentRow_data() {
        QTest::addColumn<bool>("tables");
        QTest::newRow("tables listed") << true;
        QTest::newRow("no table") << false;
    }
    void enterActsOnTheCurrentRow() {
        QFETCH(bool, tables);
        // The "sub" folder holds no tables. The change comes before StartedProgram is created,
        // because the program takes its first folder from the current directory.
        if (!tables)
            QVERIFY(QDir::setCurrent(m_folder->filePath("sub")));
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        // A marker: with tables listed the report must replace it, and with none it must survive
        // Enter.
        richEdit->setPlainText("kept");
        ErrorRecorder errors;
        // The list is entered with a real Tab from its neighbour, not with setFocus, because the
        // state under test is the one that tabbing in leaves behind.
        program.find<QWidget>("DirectoryListBox1")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), files);
        // Enter is only a fair test of the current row while nothing is selected.
        QVERIFY(selectedEntries(*files).isEmpty());
        QTest::keyClick(files, Qt::Key_Return);
        QCOMPARE(errors.messages, QStringList());
        if (tables) {
            QCOMPARE(itemText(files->currentIndex()), QStringLiteral("ORDERS.DBF"));
            // Enter also selects the row it took, which the button's report below depends on.
            QVERIFY(isSelected(*files, files->currentIndex()));
            QVERIFY(richEdit->toPlainText().contains("/ORDERS.DBF are :"));
            checkItIsTheButtonsReport(program);
        } else {
            QCOMPARE(richEdit->toPlainText(), QStringLiteral("kept"));
        }
    }

    // The first Down in the file list takes its first table when none is selected, in a folder
    // of one table too; tabbing in or not.
    void firstDownSelectsTheFirstTable_data() {
        QTest::addColumn<bool>("oneTable");
        QTest::addColumn<bool>("tabbedIn");
        QTest::newRow("two tables, tabbed in") << false << true;
        QTest::newRow("one table, tabbed in") << true << true;
        QTest::newRow("two tables, focus given") << false << false;
    }
    void firstDownSelectsTheFirstTable() {
        QFETCH(bool, oneTable);
        QFETCH(bool, tabbedIn);
        // Removed before the program starts, so that its first listing already has ORDERS.DBF
        // alone.
        if (oneTable)
            QVERIFY(QFile::remove(m_folder->filePath("PARTS.DBF")));
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        // Qt passes a different focus reason in each case, Tab in the first and "other" in the
        // second, and a list may set its current row differently for them. Down must give the same
        // result after both.
        if (tabbedIn) {
            program.find<QWidget>("DirectoryListBox1")->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else {
            files->setFocus();
        }
        QCOMPARE(QApplication::focusWidget(), files);
        QTest::keyClick(files, Qt::Key_Down);
        // An ordinary Down would step from a current first row to the second, giving PARTS.DBF,
        // and in a list of one row it would have nowhere to go. The first press must therefore
        // take row one itself.
        QCOMPARE(program.form1->Table1.TableName(), (m_path + "/ORDERS.DBF").toStdString());
        QTest::keyClick(files, Qt::Key_Down);
        // The second press is an ordinary step: from ORDERS.DBF to PARTS.DBF with two tables,
        // while with one table the selection stays on ORDERS.DBF.
        const QString second = oneTable ? "ORDERS.DBF" : "PARTS.DBF";
        QCOMPARE(program.form1->Table1.TableName(), (m_path + "/" + second).toStdString());
    }

    // Shift+F10 opens the same context menu as the Menu key, in the file list and the text area.
    void shiftF10OpensTheContextMenu_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("file list") << "FileList1";
        QTest::newRow("text area") << "RichEdit1";
    }
    void shiftF10OpensTheContextMenu() {
        QFETCH(QString, control);
        StartedProgram program;
        QWidget* widget = focusWithOrdersSelected(program, control);
        QStringList entries;
        // Set up before the key is sent, so that it can fire inside the menu's own event loop,
        // read the entries and close the menu; otherwise keyClick would not return. If no menu
        // opens, entries stays empty and the check after the key fails.
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions()) entries << action->text();
                menu->close();
            }
        });
        QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY2(entries.contains("Copy as JSON"), qPrintable(entries.join(", ")));
    }

    // Backspace and Alt+Up open the folder above from either list; at the root nothing moves.
    void keysOpenTheParentFolder_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Two lists times two keys give four rows. The modifiers travel as a plain int, 0 meaning
        // none, and are turned back into flags in the test.
        for (const char* list : {"FileList1", "DirectoryListBox1"}) {
            QTest::addRow("Backspace in %s", list) << list << int(Qt::Key_Backspace) << 0;
            QTest::addRow("Alt+Up in %s", list) << list << int(Qt::Key_Up) << int(Qt::AltModifier);
        }
    }
    void keysOpenTheParentFolder() {
        QFETCH(QString, list);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // Starting one level down makes m_path the folder that the key has to open.
        QVERIFY(QDir::setCurrent(m_folder->filePath("sub")));
        StartedProgram program;
        auto* widget = program.find<QWidget>(qPrintable(list));
        widget->setFocus();
        ErrorRecorder errors;
        QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QDir::currentPath(), m_path);
        // "sub" has no tables, so this name can only appear once the file list has been filled
        // again from the parent.
        QVERIFY(itemTexts(*program.find<TFileListBox>("FileList1")).contains("ORDERS.DBF"));
        // The second half repeats the key at the root. The process directory and the folder list
        // are both moved there, so that they agree before the key is pressed.
        QVERIFY(QDir::setCurrent("/"));
        program.find<TDirectoryListBox>("DirectoryListBox1")->setDirectory("/");
        QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QDir::currentPath(), QStringLiteral("/"));
        // Covers both presses: going up from the root must be silent, not an error message.
        QCOMPARE(errors.messages, QStringList());
    }

    // Beside each folder, its level in the path, which the indent shows the eye.
    void foldersSayTheirLevel() {
        StartedProgram program;
        auto* folders = program.find<QAbstractItemView>("DirectoryListBox1");
        // In an absolute path without a trailing slash, the slashes count the folders below the
        // root. For /tmp/x the depth is 2: "/" is level 1, "x" is level 3 (depth + 1) and "sub"
        // inside it is level 4 (depth + 2).
        const int depth = int(m_path.count('/'));
        QCOMPARE(itemNamed(*folders, "/").data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("level 1"));
        QCOMPARE(itemNamed(*folders, m_path.section('/', -1))
                     .data(Qt::AccessibleDescriptionRole)
                     .toString(),
                 QStringLiteral("level %1").arg(depth + 1));
        QCOMPARE(itemNamed(*folders, "sub").data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("level %1").arg(depth + 2));
    }

    // Closed About window brought back by its key, from every control of the main window.
    void aboutComesBackByKey_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("text area") << "RichEdit1";
        QTest::newRow("drives") << "DriveComboBox1";
        QTest::newRow("tables") << "FileList1";
    }
    void aboutComesBackByKey() {
        QFETCH(QString, control);
        StartedProgram program;
        QTest::mouseClick(program.form2->findChild<QWidget*>("Button1"), Qt::LeftButton);
        // The window must be seen to go first; otherwise its being visible later would say nothing
        // about the key.
        QTRY_VERIFY(!program.form2->isVisible());
        auto* widget = program.find<QWidget>(qPrintable(control));
        // The main window is made active again before its control gets the focus, since a shortcut
        // of a window acts only while that window is active.
        program.form1->activateWindow();
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_I, Qt::ControlModifier);
        QTRY_VERIFY(program.form2->isVisible());
        // Being visible is not enough: the window must also be active, so that the next key goes
        // to it and not to the main window behind.
        QTRY_COMPARE(QApplication::activeWindow(), program.form2);
    }

    // The focused list and its current row stand out: the list's frame and the row's edges
    // take the highlight colour (the selected row's text colour inside a selected row).
    void focusIsPlainlyVisible_data() {
        // selected tells whether the current row is also selected, which decides the colour
        // expected at its edges. The folder list needs no click for this: its current row is
        // expected to be selected already.
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("selected");
        QTest::newRow("tables, none selected") << "FileList1" << false;
        QTest::newRow("tables, current selected") << "FileList1" << true;
        QTest::newRow("folders") << "DirectoryListBox1" << true;
    }
    void focusIsPlainlyVisible() {
        QFETCH(QString, list);
        QFETCH(bool, selected);
        StartedProgram program;
        auto* view = program.find<QAbstractItemView>(qPrintable(list));
        if (list == "FileList1" && selected)
            clickItem(*view, itemNamed(*view, "ORDERS.DBF"));
        // Takes the focus away, also from a list that was just clicked, so that the first picture
        // shows the same rows and selection without focus. Only the focus may differ between the
        // two pictures.
        program.find<QWidget>("RichEdit1")->setFocus();
        const QImage unfocused = view->grab().toImage();
        view->setFocus();
        QCOMPARE(QApplication::focusWidget(), view);
        // Both checks guard the colours below: without a valid current row there is no edge to
        // look at, and a wrong selection state would make rowEdge the wrong colour.
        QVERIFY(view->currentIndex().isValid());
        QCOMPARE(isSelected(*view, view->currentIndex()), selected);
        const QImage focused = view->grab().toImage();
        const QColor highlight = view->palette().color(QPalette::Highlight);
        // The frame: the list's outermost pixels, all round.
        for (const QPoint& edge : {QPoint(focused.width() / 2, 0), QPoint(0, focused.height() / 2),
                                   QPoint(focused.width() / 2, focused.height() - 1),
                                   QPoint(focused.width() - 1, focused.height() / 2)}) {
            QCOMPARE(focused.pixelColor(edge), highlight);
            // The same pixel must not have had the highlight colour before; a frame that is always
            // drawn in it would show no focus.
            QVERIFY(unfocused.pixelColor(edge) != highlight);
        }
        // The current row: its top edge, one pixel in, across the row.
        const QRect row = view->visualRect(view->currentIndex())
                              .translated(view->viewport()->mapTo(view, QPoint(0, 0)));
        const QColor rowEdge =
            selected ? view->palette().color(QPalette::HighlightedText) : highlight;
        QCOMPARE(focused.pixelColor(row.center().x(), row.top() + 1), rowEdge);
        QCOMPARE(focused.pixelColor(row.left() + 1, row.center().y()), rowEdge);
    }

    // Start, leave the text area, reach the file list, choose a table, get its report, print
    // it and leave: keys only, through the real event loop.
    void theWholePathByKeyboard() {
        StartedProgram program;
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        ErrorRecorder errors;
        // Sends each key to whatever has the focus at that moment, as a keyboard would. A wrong
        // step therefore misdirects the keys after it instead of being covered up by a fixed
        // target.
        auto press = [](int key, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        };
        QCOMPARE(QApplication::focusWidget(), richEdit);
        // Ctrl+Tab leaves the text area for the drives; the two plain Tabs then go on to the
        // folders and to the tables.
        press(Qt::Key_Tab, Qt::ControlModifier);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), program.find<QWidget>("FileList1"));
        press(Qt::Key_Down);
        // Taken from the program, so the report is checked against whichever table Down chose; the
        // test only demands that there is one.
        const std::string table = program.form1->Table1.TableName();
        QVERIFY(!table.empty());
        press(Qt::Key_Return);
        QCOMPARE(richEdit->toPlainText().section('\n', 0, 0),
                 "The fields of table " + QString::fromStdString(table) + " are :");

        press(Qt::Key_P, Qt::ControlModifier);
        QTRY_COMPARE(errors.messages.size(), 1);
        QVERIFY2(errors.messages[0].contains("printer"), qPrintable(errors.messages[0]));

        // Queued before exec so that the key arrives while the real event loop is running.
        QTimer::singleShot(0, [&] { press(Qt::Key_Q, Qt::ControlModifier); });
        // Keeps a failed Ctrl+Q from hanging the run: after five seconds the loop ends with 1, and
        // the comparison with 0 fails.
        QTimer::singleShot(5000, [] { QApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!program.form1->isVisible());
    }

    void everyControlHasAnAccessibleName_data() {
        QTest::addColumn<bool>("aboutWindow");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::newRow("drives") << false << "DriveComboBox1"
                                << "Drives" << QAccessible::ComboBox;
        QTest::newRow("folders") << false << "DirectoryListBox1"
                                 << "Folders" << QAccessible::List;
        QTest::newRow("tables") << false << "FileList1"
                                << "Tables" << QAccessible::List;
        QTest::newRow("report") << false << "RichEdit1"
                                << "Structure report" << QAccessible::EditableText;
        QTest::newRow("Get Structure") << false << "SpeedButton1"
                                       << "Get Structure" << QAccessible::Button;
        QTest::newRow("Print structure") << false << "SpeedButton2"
                                         << "Print structure" << QAccessible::Button;
        QTest::newRow("About") << false << "SpeedButton4"
                               << "About" << QAccessible::Button;
        QTest::newRow("Exit") << false << "SpeedButton3"
                              << "Exit" << QAccessible::Button;
        QTest::newRow("About text") << true << "Memo1"
                                    << "About Tabulix" << QAccessible::EditableText;
        QTest::newRow("OK") << true << "Button1"
                            << "OK" << QAccessible::Button;
    }
    void everyControlHasAnAccessibleName() {
        QFETCH(bool, aboutWindow);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        StartedProgram program;
        // The two windows have different pointer types, so one branch is cast to QWidget* to give
        // the conditional a common type.
        QWidget* window = aboutWindow ? static_cast<QWidget*>(program.form2) : program.form1.get();
        auto* widget = window->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        // Qt owns the interface and it must not be deleted here. The property set on the widget
        // and the name that a screen reader gets through this interface are checked separately,
        // since they can differ.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible != nullptr);
        QCOMPARE(widget->accessibleName(), name);
        // On Linux Qt names a drop-down list by what it shows, as the desktop's readers expect.
        if (role == QAccessible::ComboBox)
            QCOMPARE(accessible->text(QAccessible::Name), accessible->text(QAccessible::Value));
        else
            QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->role(), role);
        // Only the presence of a description is required, so its wording can change without
        // touching this test.
        QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
    }

private:
    // ORDERS.DBF selected and the control given the keyboard.
    static QWidget* focusWithOrdersSelected(StartedProgram& program, const QString& control) {
        auto* files = program.find<TFileListBox>("FileList1");
        clickItem(*files, itemNamed(*files, "ORDERS.DBF"));
        auto* widget = program.find<QWidget>(qPrintable(control));
        widget->setFocus();
        return widget;
    }

    // The text area holds exactly what "Get Structure" writes for the selected table.
    static void checkItIsTheButtonsReport(StartedProgram& program) {
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        // Copied before the click, because the button writes its own report into the same text
        // area. The table must still be selected at this point. A failing QCOMPARE marks the test
        // as failed but returns only from this helper, so the caller runs on.
        const QString shown = richEdit->toPlainText();
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(shown, richEdit->toPlainText());
    }

    // Lives for the whole run, unlike m_folder, which init creates and cleanup destroys around
    // each row.
    QTemporaryDir m_noScheduler;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

// Supplies main with the QApplication that the widgets need and runs the private slots. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
