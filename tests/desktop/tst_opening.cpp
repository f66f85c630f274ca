// Opening a table or a folder from outside the windows: the command line, once the main window
// is up, and drops on the main window and its text area.
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "DbfBuilder.h"
#include "DirectoryListBox.h"
#include "FileListBox.h"
#include "GuiTestSupport.h"

namespace {

const QByteArray NotUtf8Name("caf\xE9.dbf");

// The path under the test's root folder; left alone when it starts from the current folder
// ("../"), is absolute or is a URL.
QByteArray pathUnder(const QString& root, const QByteArray& path) {
    // An empty path must stay empty: with the root put before it, the row for an empty argument
    // would open the root folder instead. The colon is what marks a URL, so a test file's name may
    // not hold one.
    if (path.isEmpty() || path.startsWith('.') || path.startsWith('/') || path.contains(':'))
        return path;
    // Joined as bytes, not as a QString, so that the E9 in a name reaches the program unchanged.
    return QFile::encodeName(root) + '/' + path;
}

QUrl urlOf(const QByteArray& path) {
    return path.contains(':') ? QUrl(QString::fromLatin1(path))
                              : QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

}  // namespace

// Tests that a table or folder given from outside leaves the lists, the selected table and the
// report in agreement. The tests share the small tree that init builds and start with "start" as
// the current folder, which is also where the lists must stay when a path is refused. Most of them
// send the path in by the command line's route or as hand-made drag events, wait for the window to
// catch up, and leave the comparison to checkLists.
class OpeningTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as before each plain test, so no row sees a
    // folder or selection that another one left behind.
    void init() {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        const QDir root(m_root->path());
        for (const char* folder : {"start", "tables", "tables/sub"})
            QVERIFY(root.mkpath(QString::fromLatin1(folder)));
        const std::string tables = QFile::encodeName(root.filePath("tables")).toStdString();
        // Both tables have the AMOUNT field because checkLists looks for that name in the report.
        for (const QByteArray& name : {QByteArray("ORDERS.DBF"), NotUtf8Name})
            DbfBuilder().field("AMOUNT", 'N', 10, 2).writeTo(tables + '/' + name.toStdString());
        writeFile(root.filePath("tables/damaged.dbf"));
        writeFile(root.filePath("tables/notes.txt"), "not a table");
        // The current folder belongs to the whole process. It is set before a test creates its
        // window, and paths such as "../tables/ORDERS.DBF" are resolved from it.
        QVERIFY(QDir::setCurrent(root.filePath("start")));
    }
    // Runs even when a check has ended the test early, so what has to be undone belongs here and
    // not at the end of a test.
    void cleanup() {
        // The sinks set in these tests hold references to local variables of the test function,
        // which are gone by now.
        TApplication::setErrorSink({});
        // Step out of the tree before deleting it, or the process would be left in a folder that
        // no longer exists.
        QDir::setCurrent(QDir::tempPath());
        // QDir cannot remove a name that is not UTF-8.
        std::filesystem::remove_all(QFile::encodeName(m_root->path()).toStdString());
        m_root.reset();
    }

    // Each row: the path given, the folder the lists then show, the file selected, whether
    // the report is shown, and a part of the error message (none when empty).
    void commandLinePathOpensAsBrowsingWould_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("error");
        // A bare literal enters a row as a QString, so the path is wrapped in QByteArray to match
        // the type of its column.
        QTest::newRow("table") << QByteArray("tables/ORDERS.DBF") << "tables"
                               << "ORDERS.DBF" << true << QString();
        // Starts with a dot, so pathUnder passes it on as it is and the program itself must
        // resolve it from "start".
        QTest::newRow("table, relative") << QByteArray("../tables/ORDERS.DBF") << "tables"
                                         << "ORDERS.DBF" << true << QString();
        QTest::newRow("table, name not UTF-8") << "tables/" + NotUtf8Name << "tables"
                                               << "caf\uFFFD.dbf" << true << QString();
        QTest::newRow("folder") << QByteArray("tables/sub") << "tables/sub" << QString() << false
                                << QString();
        // The one row with both a selection and an error: the lists still move to the table and
        // select it, but no report appears.
        QTest::newRow("damaged table") << QByteArray("tables/damaged.dbf") << "tables"
                                       << "damaged.dbf" << false << "damaged.dbf";
        // Here, and in the two rows below, the path is refused before the lists move, so they stay
        // at "start" with nothing selected.
        QTest::newRow("missing") << QByteArray("tables/missing.dbf") << "start" << QString()
                                 << false << "missing.dbf";
        QTest::newRow("not a table") << QByteArray("tables/notes.txt") << "start" << QString()
                                     << false << "This is not a table file";
        QTest::newRow("empty") << QByteArray("") << "start" << QString() << false
                               << "No table is named";
    }
    void commandLinePathOpensAsBrowsingWould() {
        QFETCH(QByteArray, path);
        QFETCH(QString, folder);
        QFETCH(QString, selected);
        QFETCH(bool, report);
        QFETCH(QString, error);
        QStringList errors;
        bool errorBeforeWindow = false;
        TForm1 form1;
        TApplication::setErrorSink([&](const QString& text) {
            errors << text;
            // Once true it stays true, so an early message is caught even if the window is visible
            // by the time of the check.
            errorBeforeWindow = errorBeforeWindow || !form1.isVisible();
        });
        // As the entry does it.
        auto* form2 = new TForm2(&form1);
        form1.setAboutWindow(form2);
        // The path is handed over before the window is shown. The check below makes sure that
        // nothing is reported at this point, since a message now would have no window behind it.
        form1.openPathWhenShown(pathUnder(m_root->path(), path).toStdString());
        QCOMPARE(errors, QStringList());
        form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form1));
        QTRY_VERIFY(form2->isVisible());
        // Posted events run in order, so once this queued call has run, work queued before it has
        // run too. Without the wait, a late error could slip past the check that there are none.
        bool settled = false;
        QMetaObject::invokeMethod(
            &form1, [&] { settled = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(settled);

        QVERIFY(!errorBeforeWindow);
        if (error.isEmpty())
            QCOMPARE(errors, QStringList());
        else
            QVERIFY2(errors.size() == 1 && errors[0].contains(error), qPrintable(errors.join('|')));
        checkLists(form1, folder, selected, report);
    }

    // A folder name that is not UTF-8 cannot round-trip through a QString: the lists must be
    // taken there by their bytes, or the table is never found.
    void commandLineTableInAFolderNotUtf8() {
        // checkLists compares folders as QStrings, which cannot hold this name, so this test makes
        // its own comparisons on the bytes.
        const std::string folder =
            QFile::encodeName(m_root->filePath("tables")).toStdString() + "/d\xE9p";
        std::filesystem::create_directory(folder);
        DbfBuilder().field("AMOUNT", 'N', 10, 2).writeTo(folder + "/ORDERS.DBF");
        QStringList errors;
        TApplication::setErrorSink([&](const QString& text) { errors << text; });
        TForm1 form1;
        form1.openPathWhenShown(folder + "/ORDERS.DBF");
        form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form1));
        // Opening goes on after the window is exposed, so the table's name is polled for; the
        // folder is compared only once the table is there.
        QTRY_COMPARE(form1.Table1.TableName(), folder + "/ORDERS.DBF");
        auto* folders = form1.findChild<TDirectoryListBox*>(QStringLiteral("DirectoryListBox1"));
        QCOMPARE(folders->NativeDirectory().toStdString(), folder);
        QTRY_VERIFY(form1.findChild<QPlainTextEdit*>(QStringLiteral("RichEdit1"))
                        ->toPlainText()
                        .contains(QLatin1String("AMOUNT")));
        QCOMPARE(errors, QStringList());
    }

    // Each row: where the drag goes, what it carries, and what is then shown (an empty folder
    // means the drag is refused and nothing changes).
    void dropOpensTablesAndFoldersAndRefusesTheRest_data() {
        // The folder column also says whether the drag is accepted: the test expects acceptance
        // exactly when it is not empty.
        QTest::addColumn<bool>("onTextArea");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("selected");
        QTest::newRow("table on the window") << false << QByteArray("tables/ORDERS.DBF") << "tables"
                                             << "ORDERS.DBF";
        QTest::newRow("table on the text area")
            << true << QByteArray("tables/ORDERS.DBF") << "tables"
            << "ORDERS.DBF";
        QTest::newRow("table, name not UTF-8") << false << "tables/" + NotUtf8Name << "tables"
                                               << "caf\uFFFD.dbf";
        QTest::newRow("folder") << false << QByteArray("tables/sub") << "tables/sub" << QString();
        QTest::newRow("folder on the text area")
            << true << QByteArray("tables/sub") << "tables/sub" << QString();
        QTest::newRow("text file")
            << false << QByteArray("tables/notes.txt") << QString() << QString();
        QTest::newRow("text file on the text area")
            << true << QByteArray("tables/notes.txt") << QString() << QString();
        QTest::newRow("missing") << false << QByteArray("tables/missing.dbf") << QString()
                                 << QString();
        QTest::newRow("web address")
            << false << QByteArray("https://example.com/ORDERS.DBF") << QString() << QString();
    }
    void dropOpensTablesAndFoldersAndRefusesTheRest() {
        QFETCH(bool, onTextArea);
        QFETCH(QByteArray, path);
        QFETCH(QString, folder);
        QFETCH(QString, selected);
        StartedProgram program;
        ErrorRecorder errors;
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        // Marker text: if a refused drop inserted the path or a report, this would no longer be
        // the whole content.
        richEdit->setPlainText(QStringLiteral("typed by the user"));
        // A QPlainTextEdit gets its drag events through its viewport, so the events are sent there
        // and not to the widget itself.
        QWidget* target = onTextArea ? richEdit->viewport() : program.form1.get();

        // The events keep only a pointer to this data, so it has to outlive them both.
        QMimeData data;
        data.setUrls({urlOf(pathUnder(m_root->path(), path))});
        // File managers send the path as text as well, which the text area would insert.
        data.setText(QString::fromLatin1(path));
        const QPoint centre = target->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        // Sent even when the enter event was refused, which a real drag would not do, so that the
        // drop handler is shown to refuse on its own.
        QDropEvent drop(centre, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QCOMPARE(enter.isAccepted(), !folder.isEmpty());
        QCOMPARE(drop.isAccepted(), !folder.isEmpty());

        if (folder.isEmpty()) {
            // A refusal gives nothing to wait for, so allow a short time in which an unwanted
            // change could still show up.
            QTest::qWait(50);
            QCOMPARE(richEdit->toPlainText(), QStringLiteral("typed by the user"));
            checkLists(*program.form1, QStringLiteral("start"), QString(), false);
        } else {
            QTRY_COMPARE(program.find<TDirectoryListBox>("DirectoryListBox1")->Directory(),
                         m_root->filePath(folder));
            // A selected file means that a table was dropped and its report is due; a dropped
            // folder selects nothing and brings no report.
            checkLists(*program.form1, folder, selected, !selected.isEmpty());
        }
        QCOMPARE(errors.messages, QStringList());
    }

    // Each row: the files dragged, the actions the source offers, the action taken (none: the
    // drag is refused) and the table then selected.
    void dropsCopyOrLinkTheFirstTableOrFolder_data() {
        QTest::addColumn<QList<QByteArray>>("paths");
        QTest::addColumn<Qt::DropActions>("offered");
        QTest::addColumn<Qt::DropAction>("taken");
        QTest::addColumn<QString>("selected");
        const QList<QByteArray> table{"tables/ORDERS.DBF"};
        QTest::newRow("move or copy: a copy")
            << table << (Qt::MoveAction | Qt::CopyAction) << Qt::CopyAction << "ORDERS.DBF";
        QTest::newRow("move or link: a link")
            << table << (Qt::MoveAction | Qt::LinkAction) << Qt::LinkAction << "ORDERS.DBF";
        // A single flag has the type Qt::DropAction, so it is converted to match the column; two
        // flags joined with | already have the right type.
        QTest::newRow("move only: refused")
            << table << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction << QString();
        // Files that cannot be opened are passed over: the first one that can decides, wherever it
        // stands in the list.
        QTest::newRow("a table after a text file")
            << QList<QByteArray>{"tables/notes.txt", "tables/ORDERS.DBF"}
            << Qt::DropActions(Qt::CopyAction) << Qt::CopyAction << "ORDERS.DBF";
        QTest::newRow("a web address, then a table")
            << QList<QByteArray>{"https://example.com/A.DBF", "tables/ORDERS.DBF"}
            << Qt::DropActions(Qt::CopyAction) << Qt::CopyAction << "ORDERS.DBF";
        QTest::newRow("text files only")
            << QList<QByteArray>{"tables/notes.txt", "tables/missing.dbf"}
            << Qt::DropActions(Qt::CopyAction) << Qt::IgnoreAction << QString();
    }
    // A move must never be the action taken, because a drag source may delete its file after one.
    // The action is checked on the enter event and again on the drop.
    void dropsCopyOrLinkTheFirstTableOrFolder() {
        QFETCH(QList<QByteArray>, paths);
        QFETCH(Qt::DropActions, offered);
        QFETCH(Qt::DropAction, taken);
        QFETCH(QString, selected);
        StartedProgram program;
        ErrorRecorder errors;
        QMimeData data;
        QList<QUrl> urls;
        for (const QByteArray& path : paths)
            urls << (path.startsWith("https:") ? QUrl(QString::fromLatin1(path))
                                               : urlOf(pathUnder(m_root->path(), path)));
        data.setUrls(urls);
        QWidget* target = program.form1.get();
        const QPoint centre = target->rect().center();
        QDragEnterEvent enter(centre, offered, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), taken != Qt::IgnoreAction);
        // For a refused drag the enter event is the whole test; no drop is sent.
        if (taken == Qt::IgnoreAction)
            return;
        QCOMPARE(enter.dropAction(), taken);
        QDropEvent drop(centre, offered, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), taken);
        QTRY_COMPARE(program.find<TDirectoryListBox>("DirectoryListBox1")->Directory(),
                     m_root->filePath("tables"));
        checkLists(*program.form1, "tables", selected, true);
        QCOMPARE(errors.messages, QStringList());
    }

    // The windows take over drags of files, but one with plain text and no URLs must still be
    // accepted by the text area. Only the enter event is sent, so the insertion itself is not
    // tested.
    void textDragsStillReachTheTextArea() {
        StartedProgram program;
        QWidget* viewport = program.find<QPlainTextEdit>("RichEdit1")->viewport();
        QMimeData data;
        data.setText(QStringLiteral("moved text"));
        QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction | Qt::MoveAction, &data,
                              Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
    }

private:
    // The lists at the folder (relative to the root) with that file selected, the table named
    // by the selection, and the text area holding its report or untouched.
    void checkLists(TForm1& form1, const QString& folder, const QString& selected, bool report) {
        const QString folderPath = m_root->filePath(folder);
        auto* folders = form1.findChild<TDirectoryListBox*>(QStringLiteral("DirectoryListBox1"));
        auto* files = form1.findChild<TFileListBox*>(QStringLiteral("FileList1"));
        QCOMPARE(folders->Directory(), folderPath);
        // The lists and the process's current folder must move together.
        QCOMPARE(QDir::currentPath(), folderPath);
        QCOMPARE(files->Directory(), folderPath);
        const QModelIndexList selection = files->selectionModel()->selectedIndexes();
        if (selected.isEmpty()) {
            QVERIFY(selection.isEmpty());
            QCOMPARE(form1.Table1.TableName(), std::string());
        } else {
            QCOMPARE(selection.size(), 1);
            QCOMPARE(selection.first().data().toString().trimmed(), selected);
            QCOMPARE(files->currentIndex(), selection.first());
            QCOMPARE(form1.Table1.TableName(), files->FileName());
            // Only the folder part is compared, as bytes: the selected name may hold a replacement
            // character where the real name has E9.
            QVERIFY(files->FileName().starts_with(QFile::encodeName(folderPath).toStdString()));
        }
        const QString text =
            form1.findChild<QPlainTextEdit*>(QStringLiteral("RichEdit1"))->toPlainText();
        if (report) {
            QCOMPARE(text.section('\n', 0, 0),
                     "The fields of table " + folderPath + '/' + selected + " are :");
            QVERIFY(text.contains(QStringLiteral("+- Field name   = AMOUNT")));
        } else {
            // The other text is left open, since it may be the window's own or what a test typed
            // in.
            QVERIFY(!text.startsWith(QStringLiteral("The fields of table")));
        }
    }

    // Held by pointer so that init can make a new tree and cleanup can drop it while the one test
    // object lives on.
    std::unique_ptr<QTemporaryDir> m_root;
};

// The tests create real widgets, which need the QApplication that this macro sets up.
QTEST_MAIN(OpeningTest)
#include "tst_opening.moc"
