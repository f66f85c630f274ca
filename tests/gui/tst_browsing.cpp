// Browsing: which files and folders are listed, how the selection and the table name follow,
// and folders that cannot be entered.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "DbfBuilder.h"
#include "DirectoryListBox.h"
#include "FileListBox.h"
#include "Guarded.h"
#include "GuiTestSupport.h"

// Starts the program in a small folder made for the test, works its file, folder and drive lists
// with simulated clicks and keys, and compares what they show with the table name and the
// process's current folder. The fixture must make that folder current before a test constructs
// StartedProgram, because the lists open on the current folder. Tests then find the widgets by
// object name and act on them. Functions ending in _data supply the rows for the test of the same
// name. The tests share just the folder and its path, and both are made anew for each run, so a
// test may add, remove or lock entries freely.
class BrowsingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so changes made
    // by one row are not seen by the next.
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        const QDir folder(m_folder->path());
        // Two of these must stay out of the file list for their extension (.DBT, .TXT) and one for
        // its leading dot. The other three check that the extension counts in capitals, small
        // letters and mixed case.
        for (const char* name : {"ORDERS.DBF", "orders.db", "ORDERS.DBT", "ORDERS.TXT",
                                 ".hidden.dbf", "Read Only.Dbf"})
            writeFile(folder.filePath(QString::fromLatin1(name)));
        // Without write permission the file must still be listed, so reading is enough for a table
        // to be offered.
        QVERIFY(QFile::setPermissions(folder.filePath("Read Only.Dbf"), QFile::ReadOwner));
        // "folder.dbf" has a table's extension but is a folder, so it belongs in the folder list
        // and not among the files. ".git" must stay hidden, and "gone" is there for a test to
        // remove.
        for (const char* name : {"sub", ".git", "folder.dbf", "gone"})
            QVERIFY(folder.mkdir(QString::fromLatin1(name)));
        writeFile(folder.filePath("sub/INNER.DB"));
        QVERIFY(QDir::setCurrent(m_folder->path()));
        // Read back from the system instead of taken from m_folder: if the temporary path leads
        // through a link, the current path has it resolved, and the tests compare against that
        // form.
        m_path = QDir::currentPath();
    }
    void cleanup() {
        // Step out first, so that the process is not left with a deleted folder as its current one
        // when reset() removes it.
        QDir::setCurrent(QDir::tempPath());
        m_folder.reset();
    }

    void onlyTableFilesAreListed() {
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        QCOMPARE(itemTexts(*files), (QStringList{"orders.db", "ORDERS.DBF", "Read Only.Dbf"}));
        QCOMPARE(files->selectionMode(), QAbstractItemView::SingleSelection);
        // No entry is selected at the start, so the table has no name until the user picks one.
        QCOMPARE(program.form1->Table1.TableName(), std::string());
    }

    // Sorted by the shown name without regard to case; names that differ in case only, by
    // their bytes (capitals first).
    void filesAreSortedWithoutRegardToCase() {
        // The last name is "Été.dbf" in UTF-8. Its first letter folds to "é", which lies beyond
        // "z", so it is expected after "Z.db".
        for (const char* name : {"b.DBF", "Z.db", "B.dbf", "a.dbf", "\xC3\x89t\xC3\xA9.dbf"})
            writeFile(m_path + '/' + QString::fromUtf8(name));
        StartedProgram program;
        // "B.dbf" and "b.DBF" both fold to "b.dbf", so the bytes decide: B is 0x42 and b is 0x62.
        // "orders.db" precedes "ORDERS.DBF" because its folded name is the beginning of the other.
        QCOMPARE(itemTexts(*program.find<TFileListBox>("FileList1")),
                 (QStringList{"a.dbf", "B.dbf", "b.DBF", "orders.db", "ORDERS.DBF", "Read Only.Dbf",
                              "Z.db", QString::fromUtf8("\xC3\x89t\xC3\xA9.dbf")}));
    }

    // Names alike in their first characters, ASCII or not, sort by what follows; names that
    // fold alike, by their bytes. Each name comes in the order a plain sort of bytes would not
    // give.
    void longNamesSortByTheirWholeFoldedName() {
        // Written through std::ofstream with raw bytes, since the single byte 0xFF is not valid
        // UTF-8 and would not survive a trip through QString. The output expression yields the
        // stream, so QVERIFY fails if the file could not be opened or written.
        for (const char* name :
             {"customers_\xFF.dbf", "customers_\xC3\xA9.dbf", "customers_2024.dbf",
              "CUSTOMERS_2024.dbf", "customers.dbf", "Customers_2023.DBF", "caf\xC3\xA9_paris.dbf",
              "CAF\xC3\x89_PARIS.dbf", "CAF\xC3\x89_PARIS_2.dbf"})
            QVERIFY(std::ofstream(QFile::encodeName(m_path).toStdString() + '/' + name) << 'x');
        StartedProgram program;
        // The dot (0x2E) sorts before the underscore (0x5F), which puts "café_paris.dbf" before
        // "CAFÉ_PARIS_2.dbf" and "customers.dbf" before "Customers_2023.DBF". The name with the
        // byte 0xFF is shown with the replacement character U+FFFD and comes after the one with é
        // (U+00E9).
        QCOMPARE(itemTexts(*program.find<TFileListBox>("FileList1")),
                 (QStringList{QString::fromUtf8("CAF\xC3\x89_PARIS.dbf"),
                              QString::fromUtf8("caf\xC3\xA9_paris.dbf"),
                              QString::fromUtf8("CAF\xC3\x89_PARIS_2.dbf"), "customers.dbf",
                              "Customers_2023.DBF", "CUSTOMERS_2024.dbf", "customers_2024.dbf",
                              QString::fromUtf8("customers_\xC3\xA9.dbf"),
                              QString::fromUtf8("customers_\xEF\xBF\xBD.dbf"), "orders.db",
                              "ORDERS.DBF", "Read Only.Dbf"}));
    }

    // A link is listed as what it leads to; one that leads nowhere, in neither list.
    void linksAreListedByWhatTheyLeadTo() {
        // The targets are relative, so the system resolves them from the folder that holds the
        // link, not from the current folder.
        QVERIFY(QFile::link("ORDERS.DBF", m_path + "/linked.dbf"));
        QVERIFY(QFile::link("sub", m_path + "/linked folder"));
        // A link with a table's extension that leads to a folder: it must appear among the folders
        // and not among the files.
        QVERIFY(QFile::link("sub", m_path + "/folderlink.dbf"));
        QVERIFY(QFile::link("missing.dbf", m_path + "/dangling.dbf"));
        StartedProgram program;
        QCOMPARE(itemTexts(*program.find<TFileListBox>("FileList1")),
                 (QStringList{"linked.dbf", "orders.db", "ORDERS.DBF", "Read Only.Dbf"}));
        const QStringList folders =
            itemTexts(*program.find<TDirectoryListBox>("DirectoryListBox1"));
        // The entries before "folder.dbf" are the path down to the temporary folder, which differs
        // from run to run, so the comparison starts after them.
        QCOMPARE(folders.mid(folders.indexOf("folder.dbf")),
                 (QStringList{"folder.dbf", "folderlink.dbf", "gone", "linked folder", "sub"}));
    }

    void folderListShowsThePathThenVisibleSubfolders() {
        StartedProgram program;
        auto* folders = program.find<TDirectoryListBox>("DirectoryListBox1");
        // For a path such as /tmp/x the list begins "/", "tmp", "x", one entry per level, and the
        // subfolders follow. ".git" is missing from the expected entries because hidden folders
        // are not shown.
        QStringList expected{"/"};
        expected << m_path.split('/', Qt::SkipEmptyParts);
        expected << "folder.dbf"
                 << "gone"
                 << "sub";
        QCOMPARE(itemTexts(*folders), expected);
        QCOMPARE(folders->Directory(), m_path);
    }

    void selectionNamesTheTableAndFiresOnlyOnChange() {
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        // Attached after the start, so signals sent while the program was filling its lists are
        // not counted.
        QSignalSpy changes(files, &TFileListBox::changed);

        clickItem(*files, itemNamed(*files, "ORDERS.DBF"));
        QCOMPARE(program.form1->Table1.TableName(), (m_path + "/ORDERS.DBF").toStdString());
        // A second click on the selected entry must not fire the signal again; the count below is
        // still 1.
        clickItem(*files, itemNamed(*files, "ORDERS.DBF"));
        QCOMPARE(changes.count(), 1);

        // The keyboard moves the selection as the mouse does.
        QTest::keyClick(files, Qt::Key_Down);
        // "Read Only.Dbf" is the entry after "ORDERS.DBF" in the sorted list, so one press of Down
        // lands on it.
        QCOMPARE(program.form1->Table1.TableName(), (m_path + "/Read Only.Dbf").toStdString());
        QCOMPARE(changes.count(), 2);
    }

    // File names are bytes on Linux: each of these is listed, selected, opened and reported,
    // its header line showing the name readably on one line.
    void oddFileNamesAreListedAndReported_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        // The byte 0xE9 alone is not valid UTF-8, so the shown name has U+FFFD in its place while
        // the file keeps its byte.
        QTest::newRow("not UTF-8") << QByteArray("caf\xE9.dbf") << "caf\uFFFD.dbf";
        QTest::newRow("blanks and quotes")
            << QByteArray("my \"odd\" 'table'.dbf") << "my \"odd\" 'table'.dbf";
        // The line break is shown as U+FFFD too; left as it is, it would split the report's header
        // line in two.
        QTest::newRow("line break") << QByteArray("two\nlines.dbf") << "two\uFFFDlines.dbf";
        QTest::newRow("leading dash") << QByteArray("-rf.dbf") << "-rf.dbf";
    }
    void oddFileNamesAreListedAndReported() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        // The path is put together as bytes, because a name with an invalid byte cannot be rebuilt
        // from its shown form.
        const std::string folder = QFile::encodeName(m_path).toStdString();
        DbfBuilder().field("ODD", 'C', 3).writeTo(folder + "/" + name.toStdString());
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        const QModelIndex entry = itemNamed(*files, shown);
        QVERIFY(entry.isValid());
        // Two paths are passed: the bytes the table must be opened by, and the readable text its
        // report must show.
        checkReport(program, entry, folder + "/" + name.toStdString(), m_path + "/" + shown);
    }

    // Folder names are bytes too: each of these is listed readably, entered, its tables
    // listed and reported, and left again through the path.
    void oddFolderNamesAreListedAndEntered_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not UTF-8") << QByteArray("caf\xE9") << "caf\uFFFD";
        QTest::newRow("line break") << QByteArray("two\nlines") << "two\uFFFDlines";
    }
    void oddFolderNamesAreListedAndEntered() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        const QByteArray folder = QFile::encodeName(m_path) + '/' + name;
        // The system call takes the bytes as they are, whereas QDir::mkdir takes a QString, which
        // cannot hold the invalid byte of the first row.
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        DbfBuilder().field("ODD", 'C', 3).writeTo(folder.toStdString() + "/INNER.DBF");
        StartedProgram program;
        ErrorRecorder errors;
        auto* folders = program.find<TDirectoryListBox>("DirectoryListBox1");
        const QModelIndex entry = itemNamed(*folders, shown);
        QVERIFY(entry.isValid());

        doubleClickItem(*folders, entry);
        QCOMPARE(errors.messages, QStringList());
        // Compared as bytes: decoded to text, the folder's name would no longer show whether the
        // right bytes were entered.
        QCOMPARE(currentFolderBytes(), folder);
        // The new folder has no subfolders, so the last entry is the end of the path, the folder
        // itself.
        QCOMPARE(itemTexts(*folders).last(), shown);
        auto* files = program.find<TFileListBox>("FileList1");
        QCOMPARE(itemTexts(*files), QStringList{"INNER.DBF"});
        checkReport(program, files->model()->index(0, 0), folder.toStdString() + "/INNER.DBF",
                    m_path + "/" + shown + "/INNER.DBF");

        // The last part of m_path is the parent's entry in the list, so opening it goes up one
        // level.
        doubleClickItem(*folders, itemNamed(*folders, m_path.section('/', -1)));
        QCOMPARE(currentFolderBytes(), QFile::encodeName(m_path));
    }

    // The designed heights, which decide how many entries each list shows.
    void rowsHaveTheirDesignedHeight() {
        StartedProgram program;
        auto* folders = program.find<TDirectoryListBox>("DirectoryListBox1");
        auto* files = program.find<TFileListBox>("FileList1");
        // The first and last rows stand for the rest. In the folder list they are of different
        // kinds, the root of the path and a subfolder.
        for (int row : {0, folders->model()->rowCount() - 1})
            QCOMPARE(folders->visualRect(folders->model()->index(row, 0)).height(), 16);
        for (int row : {0, files->count() - 1})
            QCOMPARE(files->visualRect(files->model()->index(row, 0)).height(), 13);
    }

    // Lists made in code, with no height set, draw their rows at the height they report.
    void listsMadeInCodeKeepTheirDefaultHeight() {
        TDirectoryListBox folders;
        TFileListBox files;
        // The file list is given a folder so that it has a row 0 to measure.
        files.setDirectory(m_path);
        for (QListView* list : std::initializer_list<QListView*>{&folders, &files}) {
            list->show();
            QVERIFY(QTest::qWaitForWindowExposed(list));
            // ItemHeight() is called on the concrete list types, not through QListView, so the
            // pointer decides which list to ask.
            const int height = list == &folders ? folders.ItemHeight() : files.ItemHeight();
            QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), height);
        }
    }

    // The whole name as a tooltip on an entry that does not fit, and none on one that does.
    void longNamesShowWhole_data() {
        QTest::addColumn<bool>("inFolderList");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tooltip");
        const QString longName = "a_table_name_far_too_long_for_the_list_";
        QTest::newRow("long file, once") << false << longName + "one.dbf" << true;
        QTest::newRow("long file, twice") << false << longName + "two.dbf" << true;
        // A tooltip that took this name for rich text would swallow "<b>" and "<i>"; the name has
        // to come out with both still in it.
        QTest::newRow("long file, markup") << false << "<b>" + longName + "<i>.dbf" << true;
        QTest::newRow("short file") << false << "ORDERS.DBF" << false;
        QTest::newRow("long folder") << true << longName + "folder" << true;
        QTest::newRow("short folder") << true << "box" << false;
    }
    void longNamesShowWhole() {
        QFETCH(bool, inFolderList);
        QFETCH(QString, name);
        QFETCH(bool, tooltip);
        if (inFolderList)
            QVERIFY(QDir(m_path).mkdir(name));
        else
            writeFile(m_path + '/' + name);
        StartedProgram program;
        QAbstractItemView* list = inFolderList
                                      ? static_cast<QAbstractItemView*>(
                                            program.find<TDirectoryListBox>("DirectoryListBox1"))
                                      : program.find<TFileListBox>("FileList1");
        const QModelIndex entry = itemNamed(*list, name);
        QVERIFY(entry.isValid());
        // An entry below the visible part would have its centre outside the viewport, and the help
        // event would miss it.
        list->scrollTo(entry);
        const QPoint at = list->visualRect(entry).center();
        // The event is sent directly to the viewport, where item views handle tooltips, so the
        // test needs neither a real pointer nor the hover delay.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        if (tooltip) {
            QTRY_VERIFY(QToolTip::isVisible());
            // The tooltip's text is read as HTML and turned back into plain text, which undoes any
            // escaping. Markup that was not escaped would be missing from the result, and the
            // comparison would fail.
            QTextDocument shown;
            shown.setHtml(QToolTip::text());
            QCOMPARE(shown.toPlainText(), name);
        } else {
            // Takes events for a moment, so that a tooltip shown late would still be caught.
            QTest::qWait(50);
            QVERIFY(!QToolTip::isVisible());
        }
        // Tooltips are shared by the whole application; one left showing could fail a following
        // row that expects none.
        QToolTip::hideText();
    }

    void singleClickOnAFolderOnlyMovesTheHighlight() {
        StartedProgram program;
        auto* folders = program.find<TDirectoryListBox>("DirectoryListBox1");
        clickItem(*folders, itemNamed(*folders, "sub"));
        QCOMPARE(folders->Directory(), m_path);
        QCOMPARE(QDir::currentPath(), m_path);

        // Return opens the folder that the click merely highlighted, and the file list follows it.
        QTest::keyClick(folders, Qt::Key_Return);
        QCOMPARE(folders->Directory(), m_path + "/sub");
        QCOMPARE(QDir::currentPath(), m_path + "/sub");
        QCOMPARE(itemTexts(*program.find<TFileListBox>("FileList1")), QStringList{"INNER.DB"});
    }

    void changingFolderEmptiesTheSelection() {
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        auto* folders = program.find<TDirectoryListBox>("DirectoryListBox1");
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        clickItem(*files, itemNamed(*files, "ORDERS.DBF"));
        // Marks the text area, so that the button press further down can be seen to have left it
        // alone.
        richEdit->setPlainText("typed by the user");

        ErrorRecorder errors;
        doubleClickItem(*folders, itemNamed(*folders, "sub"));
        QCOMPARE(QDir::currentPath(), m_path + "/sub");
        QVERIFY(selectedEntries(*files).isEmpty());
        QCOMPARE(program.form1->Table1.TableName(), std::string());

        // With no table selected, the button must neither write a report over the text nor raise
        // an error.
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(richEdit->toPlainText(), QStringLiteral("typed by the user"));
        QCOMPARE(errors.messages, QStringList());

        // And back up through the path.
        doubleClickItem(*folders, itemNamed(*folders, m_path.section('/', -1)));
        QCOMPARE(QDir::currentPath(), m_path);
    }

    void openingTheCurrentFolderAgainChangesNothing() {
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        auto* folders = program.find<TDirectoryListBox>("DirectoryListBox1");
        clickItem(*files, itemNamed(*files, "orders.db"));
        QSignalSpy changes(files, &TFileListBox::changed);

        // The last part of the path is the folder already shown. Opening it must not list the
        // files anew in a way that drops the selection or fires changed().
        doubleClickItem(*folders, itemNamed(*folders, m_path.section('/', -1)));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(selectedEntries(*files).size(), 1);
        QCOMPARE(program.form1->Table1.TableName(), (m_path + "/orders.db").toStdString());
    }

    void aFolderThatCannotBeOpenedChangesNothing() {
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        auto* folders = program.find<TDirectoryListBox>("DirectoryListBox1");
        clickItem(*files, itemNamed(*files, "ORDERS.DBF"));
        const QStringList listedFolders = itemTexts(*folders);
        // Removed behind the list's back, so the entry opened next leads to a folder that is no
        // longer there.
        QVERIFY(QDir(m_path).rmdir("gone"));

        ErrorRecorder errors;
        doubleClickItem(*folders, itemNamed(*folders, "gone"));
        QCOMPARE(errors.messages, QStringList{"File not found."});
        QCOMPARE(folders->Directory(), m_path);
        // The failed attempt does not list the folders again: "gone" is still among the entries
        // noted before it was removed.
        QCOMPARE(itemTexts(*folders), listedFolders);
        QCOMPARE(QDir::currentPath(), m_path);
        QCOMPARE(selectedEntries(*files).size(), 1);
        QCOMPARE(program.form1->Table1.TableName(), (m_path + "/ORDERS.DBF").toStdString());
        // The highlight is back on the folder whose tables are listed.
        QCOMPARE(itemText(folders->currentIndex()), m_path.section('/', -1));
    }

    // Files and folders made or removed while a folder is shown come and go without leaving
    // it; the selected table stays selected while it is there, and one that vanished is not
    // offered any more.
    void theShownFolderIsWatched() {
        StartedProgram program;
        auto* files = program.find<TFileListBox>("FileList1");
        auto* folders = program.find<TDirectoryListBox>("DirectoryListBox1");
        clickItem(*files, itemNamed(*files, "ORDERS.DBF"));
        writeFile(m_path + "/NEW.DBF");
        QVERIFY(QDir(m_path).mkdir("later"));
        // The watch reports through the event loop, so the lists catch up some time later;
        // QTRY_VERIFY takes events until they have.
        QTRY_VERIFY(itemTexts(*files).contains("NEW.DBF"));
        QTRY_VERIFY(itemTexts(*folders).contains("later"));
        QCOMPARE(itemText(folders->currentIndex()), m_path.section('/', -1));
        QCOMPARE(program.form1->Table1.TableName(), (m_path + "/ORDERS.DBF").toStdString());
        // value(0) gives an invalid index when nothing is selected, so a lost selection fails the
        // comparison instead of reading past the end.
        QCOMPARE(itemText(selectedEntries(*files).value(0)), QStringLiteral("ORDERS.DBF"));

        QVERIFY(QFile::remove(m_path + "/ORDERS.DBF"));
        QTRY_VERIFY(!itemTexts(*files).contains("ORDERS.DBF"));
        // Once the selected file is gone, the list's file name, the table's name and the highlight
        // must be emptied together.
        QCOMPARE(files->FileName(), std::string());
        QCOMPARE(program.form1->Table1.TableName(), std::string());
        QVERIFY(selectedEntries(*files).isEmpty());
    }

    // F5 lists the folder again at once, from either list.
    void f5ListsTheFolderAgain_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("files") << "FileList1";
        QTest::newRow("folders") << "DirectoryListBox1";
    }
    void f5ListsTheFolderAgain() {
        QFETCH(QString, list);
        StartedProgram program;
        // Found as a plain QWidget, since the row names either list. The check below looks at the
        // files both times, so F5 in the folder list must refresh them too.
        auto* widget = program.find<QWidget>(qPrintable(list));
        widget->setFocus();
        writeFile(m_path + "/NEW.DBF");
        // No event is handled in between, so the watch cannot have done it.
        QTest::keyClick(widget, Qt::Key_F5);
        QVERIFY(itemTexts(*program.find<TFileListBox>("FileList1")).contains("NEW.DBF"));
    }

    void folderErrorsFollowTheSystemsCode_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "nowhere"
                                 << "File not found.";
        // Linux file systems commonly allow 255 bytes for a name, so 300 letters make the system
        // refuse it as too long.
        QTest::newRow("name too long") << QString(300, 'n') << "Invalid filename.";
        // 20 is ENOTDIR on Linux; this code has no wording of its own here, so the message carries
        // the number.
        QTest::newRow("not a folder") << "ORDERS.TXT"
                                      << "I/O error 20.";
        QTest::newRow("no permission") << "locked"
                                       << "File access denied.";
    }
    void folderErrorsFollowTheSystemsCode() {
        QFETCH(QString, target);
        QFETCH(QString, message);
        if (target == "locked") {
            // Permissions do not stop root from entering a folder, so the expected error would not
            // come. QSKIP ends this data row, and the others still run.
            if (::geteuid() == 0)
                QSKIP("root enters every folder");
            QVERIFY(QDir(m_path).mkdir(target));
            // Write permission alone is not enough: entering a folder takes the execute
            // permission.
            QVERIFY(QFile::setPermissions(m_path + '/' + target, QFile::WriteOwner));
        }
        TDirectoryListBox folders;
        ErrorRecorder errors;
        // The list is called directly here and not through a click, so runGuarded stands in as the
        // place where its error is turned into a message for the recorder.
        runGuarded([&] { folders.setDirectory(m_path + '/' + target); });
        QCOMPARE(errors.messages, QStringList{message});
        // The list was made with m_path as the current folder and must still be there after the
        // failure, as must the process.
        QCOMPARE(folders.Directory(), m_path);
        QCOMPARE(QDir::currentPath(), m_path);
    }

    void driveListHoldsRealVolumesOnly() {
        StartedProgram program;
        auto* drives = program.find<QComboBox>("DriveComboBox1");
        QStringList mountPoints;
        // Each entry's data holds its mount point, which is compared instead of the text shown.
        for (int row = 0; row < drives->count(); ++row)
            mountPoints << drives->itemData(row).toString();
        QVERIFY(mountPoints.contains("/"));
        for (const char* pseudo : {"/proc", "/sys", "/dev", "/dev/pts"})
            QVERIFY2(!mountPoints.contains(pseudo), pseudo);

        // Choosing the volume again goes back to the folder last used on it.
        auto* folders = program.find<TDirectoryListBox>("DirectoryListBox1");
        doubleClickItem(*folders, itemNamed(*folders, "sub"));
        // Sends the signal a user's choice would send, without opening the popup. The volume's
        // entry is the current one already, and the folder must stay at "sub" instead of jumping
        // to the mount point.
        emit drives->activated(drives->currentIndex());
        QCOMPARE(folders->Directory(), m_path + "/sub");
    }

private:
    // Selecting the entry names the table by its bytes; its report shows the path readably.
    static void checkReport(StartedProgram& program, const QModelIndex& entry,
                            const std::string& path, const QString& shownPath) {
        // A failed check returns from this helper alone. The failure is recorded, but the calling
        // test goes on with its next line.
        ErrorRecorder errors;
        clickItem(*program.find<TFileListBox>("FileList1"), entry);
        QCOMPARE(program.form1->Table1.TableName(), path);
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
        const QString report = program.find<QPlainTextEdit>("RichEdit1")->toPlainText();
        // Only the first line is compared, so a line break let through from a name would cut the
        // header short and fail here.
        QCOMPARE(report.section('\n', 0, 0), "The fields of table " + shownPath + " are :");
        // The callers must have built the table with a field named ODD; finding it shows that the
        // file itself was read, not just named.
        QVERIFY(report.contains("+- Field name   = ODD"));
    }

    // Asks the system for the current folder without decoding it. The result is empty if getcwd
    // fails, for instance when the path does not fit the buffer, and then the comparison with an
    // expected folder fails.
    static QByteArray currentFolderBytes() {
        char buffer[4096];
        return ::getcwd(buffer, sizeof buffer) != nullptr ? QByteArray(buffer) : QByteArray();
    }

    // Held by pointer so that init() can make a new folder for each run; destroying it deletes the
    // folder and its contents.
    std::unique_ptr<QTemporaryDir> m_folder;
    // The folder's path as the system reports it, without a slash at the end, so tests append
    // "/name" and take its last part as the folder's own entry.
    QString m_path;
};

// Supplies main(), which creates the application object the widgets need and then runs the private
// slots as tests. The class is declared in a .cpp file, so its moc output has to be included after
// it.
QTEST_MAIN(BrowsingTest)
#include "tst_browsing.moc"
