// The report in the text area: what Get Structure writes, keeps and shows when it fails, the
// area's capacity, the error message box and the password dialog.
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <optional>
#include <stdexcept>

#include "BuildInfo.h"
#include "DbfBuilder.h"
#include "FileListBox.h"
#include "GuiTestSupport.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxPassword.h"
#include "PasswordDialog.h"
#include "RichEdit.h"

namespace {

// Handles each modal window that comes up while a test runs, one handler per showing, in order;
// each handler must close the window it gets.
class ModalAnswerer : public QObject {
public:
    // The check runs off a timer because a modal window blocks the test's own call: its nested
    // event loop still fires timers, so a handler can act while the mouse click that opened the
    // window has not returned. The answerer must therefore exist before that click.
    explicit ModalAnswerer(QList<std::function<void(QWidget*)>> handlers)
        : m_handlers(std::move(handlers)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || m_handlers.isEmpty())
                return;
            // The handler leaves the list before it runs, so a timer tick during the handler
            // cannot start it a second time. A window left open would be handed to the next
            // handler on the next tick.
            m_handlers.takeFirst()(modal);
        });
        m_timer.start(10);
    }
    // Tests compare this with 0 to prove that each expected window really came up; otherwise their
    // captured values would still be the initial ones.
    int left() const { return m_handlers.size(); }

private:
    QTimer m_timer;
    QList<std::function<void(QWidget*)>> m_handlers;
};

// Whether a label or message box with this text format shows the text as rich text.
bool readAsMarkup(Qt::TextFormat format, const QString& text) {
    // AutoText leaves the choice to Qt, which guesses by the same mightBeRichText rule, so a label
    // counts as plain if its format says so or its text holds nothing like a tag.
    return format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
}

// Builds the whole expected report. A block is passed without a final line break; the two added
// here and the one that opens the closing line leave two blank lines before "Structure printed
// with". The notice is taken by pointer and length, so it need not end in a null character.
QString reportOf(const QString& path, const QStringList& blocks) {
    QString text = "The fields of table " + path + " are :\n\n";
    for (const QString& block : blocks) text += block + "\n\n";
    text +=
        "\nStructure printed with (Tabulix) " +
        QString::fromUtf8(BuildInfo::CopyrightNotice.data(), BuildInfo::CopyrightNotice.size()) +
        " \n\n";
    return text;
}

}  // namespace

// Each test works on its own folder of tables, made by init and made current before the program
// starts, and drives the program through its widgets. Errors are either collected by an
// ErrorRecorder or, without one, come up as real boxes for a ModalAnswerer to close.
class TextAreaTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and again for every data row, so no table
    // written by one test is seen by another.
    void init() {
        // The folder name has spaces in it, so every path in these tests has them too.
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/text area XXXXXX");
        QVERIFY(m_folder->isValid());
        const std::string folder = m_folder->path().toStdString();
        DbfBuilder().field("COMPANY", 'C', 30).field("DUE", 'D', 8).writeTo(folder + "/ORDERS.DBF");
        // Forty equal bytes under a table's name; the tests below count on opening it to fail.
        writeFile(m_folder->filePath("BROKEN.DBF"), QByteArray(40, '\x7f'));
        // Only the checksum of "secret" is stored, so that password opens the table and "wrong"
        // does not.
        ParadoxBuilder()
            .field(ParadoxBuilder::Alpha, 20, "Name")
            .passwordChecksum(paradoxPasswordChecksum("secret"))
            .writeTo(folder + "/SECRET.DB");
        // Enough fields for the report to outgrow the text area, which
        // aReportBeyondTheCapacityKeepsWhatFitted needs.
        DbfBuilder wide;
        for (int column = 1; column <= 600; ++column)
            // Not "C" + std::to_string(column): GCC 12 at -O3 falsely warns of an overlapping copy.
            wide.field(QStringLiteral("C%1").arg(column).toStdString(), 'C', 10);
        wide.writeTo(folder + "/WIDE.DBF");
        QVERIFY(QDir::setCurrent(m_folder->path()));
        // Read back from the system instead of taken from m_folder: where the temporary folder is
        // reached through a symbolic link the two spellings can differ, and the tests compare full
        // paths.
        m_path = QDir::currentPath();
    }
    void cleanup() {
        // Leaves the folder before it is deleted, so the process is not left with a current
        // directory that no longer exists.
        QDir::setCurrent(QDir::tempPath());
        m_folder.reset();
    }

    void noSelectionLeavesTypedTextAlone() {
        StartedProgram program;
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        // Typed text makes an untouched area differ from one that was cleared.
        QTest::keyClicks(richEdit, "my notes");
        ErrorRecorder errors;
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(richEdit->toPlainText(), QStringLiteral("my notes"));
        QCOMPARE(errors.messages, QStringList());
    }

    void reportReplacesTheTextOnEachPress() {
        StartedProgram program;
        select(program, "ORDERS.DBF");
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        QTest::keyClicks(richEdit, "old text");
        ErrorRecorder errors;
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        // The second press shows that a report replaces the one before it; an appended report
        // would fail the full comparison below.
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(errors.messages, QStringList());
        // DUE is built with a length of 8 but reported with size 0, while COMPANY keeps its 30:
        // the expected size of a date field is 0 whatever the file says.
        QCOMPARE(richEdit->toPlainText(),
                 reportOf(m_path + "/ORDERS.DBF",
                          {"Field 1\n+- Field name   = COMPANY\n+- Size of field  = 30\n"
                           "+- Type of field = Character or string field\n+- Precision     = 0",
                           "Field 2\n+- Field name   = DUE\n+- Size of field  = 0\n"
                           "+- Type of field = Date field\n+- Precision     = 0"}));
        // The table is open only while the report is made; the failing tests check the same.
        QVERIFY(!program.form1->Table1.Active());
    }

    // A screen reader hears that a report arrived: a notification, which takes no room, names
    // the table readably and what came of it.
    void aScreenReaderHearsThatAReportArrived_data() {
        // Bytes, not a QString, because one row has a file name that is not valid UTF-8 and would
        // not survive the conversion.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("action");  // of the context menu; empty for the button
        QTest::addColumn<QString>("heard");
        QTest::newRow("report") << QByteArray("ORDERS.DBF") << QString()
                                << "Structure of ORDERS.DBF: 2 fields";
        QTest::newRow("one field") << QByteArray("ONE.DBF") << QString()
                                   << "Structure of ONE.DBF: 1 field";
        QTest::newRow("name not UTF-8") << QByteArray("caf\xE9.dbf") << QString()
                                        << "Structure of caf\uFFFD.dbf: 1 field";
        // A "%1" inside the name must come out as written, which it would not if the name were put
        // into a text whose placeholders are filled in afterwards. The control character is heard
        // as the replacement character.
        QTest::newRow("name with a percent sign and a control character")
            << QByteArray("100%1 \x01.dbf") << QString()
            << "Structure of 100%1 \uFFFD.dbf: 1 field";
        QTest::newRow("facts") << QByteArray("ORDERS.DBF") << "Facts and Warnings"
                               << "Facts and warnings of ORDERS.DBF";
        QTest::newRow("check, off the window's thread")
            << QByteArray("ORDERS.DBF") << "Check the Records"
            << "ORDERS.DBF: sound";
    }
    void aScreenReaderHearsThatAReportArrived() {
        QFETCH(QByteArray, name);
        QFETCH(QString, action);
        QFETCH(QString, heard);
        const std::string folder = QFile::encodeName(m_path).toStdString();
        // ORDERS.DBF is there from init. Any other name gets a table with one field, hence "1
        // field", and it is written before the program starts and lists the folder.
        if (name != "ORDERS.DBF")
            DbfBuilder().field("ONLY", 'N', 4).writeTo(folder + '/' + name.toStdString());
        StartedProgram program;
        auto* status = program.find<QWidget>("SpokenStatus");
        QVERIFY(status->isHidden());
        // Selected by its raw bytes; the select helper takes a QString and could not name the file
        // with the byte E9.
        QVERIFY(program.find<TFileListBox>("FileList1")->selectFile(name.toStdString()));
        ErrorRecorder errors;
        if (action.isEmpty()) {
            QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        } else {
            // The entries are found by their exact text. If none matches, nothing is triggered and
            // the wait for the spoken text below runs out.
            for (QAction* entry : program.form1->actions())
                if (entry->text() == action)
                    entry->trigger();
        }
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(status);
        QVERIFY(spoken != nullptr);
        QCOMPARE(spoken->role(), QAccessible::Notification);
        // Waits with events running, since the record check finishes on another thread after
        // trigger has returned.
        QTRY_COMPARE(spoken->text(QAccessible::Name), heard);
        QCOMPARE(errors.messages, QStringList());
        // The status takes no room on screen, yet must not be reported as invisible, or a screen
        // reader could pass over it.
        QVERIFY(!spoken->state().invisible);
        QVERIFY(status->size().isEmpty());
    }

    void anUnopenableTableShowsOneMessageAndKeepsTheReport() {
        StartedProgram program;
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        select(program, "ORDERS.DBF");
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        const QString report = richEdit->toPlainText();

        select(program, "BROKEN.DBF");
        ErrorRecorder errors;
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        // Checked before the message is read: on a mismatch QCOMPARE leaves the test, so
        // messages[0] is not reached with an empty list.
        QCOMPARE(errors.messages.size(), 1);
        // The full stop ends the sentence, not the path on the line below it.
        QVERIFY2(errors.messages[0].endsWith(".\n" + m_path + "/BROKEN.DBF"),
                 qPrintable(errors.messages[0]));
        QCOMPARE(richEdit->toPlainText(), report);
        QVERIFY(!program.form1->Table1.Active());
        // The error box speaks for itself; the status still tells of the report shown.
        QCOMPARE(program.find<QWidget>("SpokenStatus")->accessibleName(),
                 QStringLiteral("Structure of ORDERS.DBF: 2 fields"));
    }

    void theMessageBoxIsCaptionedAndModal() {
        StartedProgram program;
        select(program, "BROKEN.DBF");
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // The box exists only until it is closed, so its properties are copied out here and
        // compared after the click has returned.
        ModalAnswerer answerer({[&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }});
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(answerer.left(), 0);
        QCOMPARE(caption, QStringLiteral("Tabulix"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(text.endsWith(".\n" + m_path + "/BROKEN.DBF"));
        // The program carries on.
        QVERIFY(program.form1->isVisible());
    }

    void aReportBeyondTheCapacityKeepsWhatFitted() {
        StartedProgram program;
        auto* richEdit = program.find<TRichEdit>("RichEdit1");
        select(program, "WIDE.DBF");
        ErrorRecorder errors;
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        // The full stop is added on the way to the user; the exception itself has none, as
        // linesStopAtTheCapacity shows.
        QCOMPARE(errors.messages, QStringList{"RichEdit line insertion error."});
        // Exactly full: the report is cut at the capacity, not dropped as a whole.
        QCOMPARE(richEdit->Lines().used(), TRichEditLines::Capacity);
        QVERIFY(richEdit->toPlainText().startsWith("The fields of table " + m_path));
        QVERIFY(!program.form1->Table1.Active());
    }

    void linesStopAtTheCapacity_data() {
        QTest::addColumn<int>("held");  // characters already held, line breaks counting two
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("heldAfter");
        // Whether the second half of the held lines and the line go in as one change, as
        // reports do: the room is what the text area holds and what waits to go in.
        QTest::addColumn<bool>("batched");
        const int capacity = TRichEditLines::Capacity;
        for (const bool batched : {false, true}) {
            const char* way = batched ? " in one change" : "";
            // Three characters and a break of two make 5.
            QTest::addRow("room to spare%s", way) << 0 << "abc" << true << 5 << batched;
            QTest::addRow("line and break fill it%s", way)
                << capacity - 5 << "abc" << true << capacity << batched;
            // From capacity - 4 the three characters reach capacity - 1. The one place left is too
            // small for the break, so the text stays and the call still fails.
            QTest::addRow("break does not fit%s", way)
                << capacity - 4 << "abc" << false << capacity - 1 << batched;
            // Two places are left, so "ab" goes in and "c" is lost.
            QTest::addRow("part of the line%s", way)
                << capacity - 2 << "abc" << false << capacity << batched;
            // Even an empty line needs two places for its break.
            QTest::addRow("full%s", way) << capacity << "" << false << capacity << batched;
            // A character outside the BMP takes two places; half of one is never written.
            QTest::addRow("pair would be split%s", way)
                << capacity - 2 << QStringLiteral("a\U0001F600") << false << capacity - 1
                << batched;
            // "a" takes one place and the pair two, which again ends at capacity - 1 with no room
            // for the break.
            QTest::addRow("pair fits, break does not%s", way)
                << capacity - 4 << QStringLiteral("a\U0001F600") << false << capacity - 1
                << batched;
        }
    }
    void linesStopAtTheCapacity() {
        QFETCH(int, held);
        QFETCH(QString, line);
        QFETCH(bool, fits);
        QFETCH(int, heldAfter);
        QFETCH(bool, batched);
        TRichEdit edit;
        // Optional, so that the change can begin in the middle of the filling loop and be ended by
        // reset at a chosen moment.
        std::optional<TRichEditLines::Batch> batch;
        // Whole lines of 98 characters plus the break, then one shorter line.
        const std::string full(98, 'x');
        for (int i = 0; i < held / 100; ++i) {
            // With 1000 held characters there are ten full lines and the change begins before the
            // sixth: five lines are in the area and five wait.
            if (batched && i == held / 200)
                batch.emplace(edit.Lines());
            edit.Lines().Add(full);
        }
        // The rest becomes one line that is two characters shorter than the rest, as its break
        // counts two: 96 left over gives 94 letters, 2 gives an empty line. One left over cannot
        // be made.
        if (held % 100 >= 2)
            edit.Lines().Add(std::string(held % 100 - 2, 'y'));
        else if (held % 100 == 1)
            QFAIL("use an even number of held characters");
        // Checks the starting point itself, with lines still waiting in an open change counted as
        // held.
        QCOMPARE(edit.Lines().used(), held);

        bool added = true;
        try {
            edit.Lines().Add(line.toStdString());
        } catch (const std::runtime_error& error) {
            added = false;
            QCOMPARE(error.what(), "RichEdit line insertion error");
        }
        QCOMPARE(added, fits);
        // Compared before and after the change ends: waiting text must count the same as text
        // already in the area, and ending the change must neither lose nor add any.
        QCOMPARE(edit.Lines().used(), heldAfter);
        batch.reset();
        QCOMPARE(edit.Lines().used(), heldAfter);
        // A high surrogate at the very end would be the first half of a split pair. The text is
        // never empty here, as every row ends with at least 5 places used.
        QVERIFY(!edit.toPlainText().back().isHighSurrogate());
    }

    void passwordIsAskedAgainAfterAWrongOne() {
        StartedProgram program;
        select(program, "SECRET.DB");
        QList<bool> notesShown;
        QList<QPoint> places;
        auto answer = [&](const char* password) {
            // The password pointer is captured by value because this handler runs long after
            // answer has returned; the two lists are captured by reference and outlive the
            // answerer.
            return [&notesShown, &places, password](QWidget* modal) {
                QVERIFY(qobject_cast<PasswordDialog*>(modal) != nullptr);
                places << modal->pos();
                auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("password"));
                QCOMPARE(edit->echoMode(), QLineEdit::Password);
                // The note must be hidden at the first prompt and visible at the second, hence
                // false and then true below.
                notesShown << modal->findChild<QLabel*>(QStringLiteral("retryNote"))->isVisible();
                QTest::keyClicks(edit, password);
                QTest::keyClick(edit, Qt::Key_Return);
            };
        };
        ModalAnswerer answerer({answer("wrong"), answer("secret")});
        ErrorRecorder errors;
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(errors.messages, QStringList());
        QCOMPARE(notesShown, (QList<bool>{false, true}));
        // Asked again, the prompt stays where it stood.
        QCOMPARE(places.size(), 2);
        QCOMPARE(places[1], places[0]);
        // The field name comes from inside SECRET.DB, so its presence proves that the second
        // password opened the table.
        QVERIFY(program.find<QPlainTextEdit>("RichEdit1")->toPlainText().contains("= Name\n"));
    }

    // The prompt and the error box after cancelling it stand centred over the main window.
    void afterACancelledPasswordTheBoxStandsOverTheMainWindow() {
        StartedProgram program;
        select(program, "SECRET.DB");
        QList<QPoint> centres;
        QString boxText;
        // Two windows come up in turn: Escape cancels the prompt, the open then fails, and the
        // second handler gets the box that says so.
        ModalAnswerer answerer({[&](QWidget* prompt) {
                                    centres << prompt->geometry().center();
                                    QTest::keyClick(prompt, Qt::Key_Escape);
                                },
                                [&](QWidget* modal) {
                                    auto* box = qobject_cast<QMessageBox*>(modal);
                                    QVERIFY(box != nullptr);
                                    centres << box->geometry().center();
                                    boxText = box->text();
                                    box->close();
                                }});
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        // Waits instead of checking once, so a box that comes up after the click has returned
        // still meets its handler.
        QTRY_COMPARE(answerer.left(), 0);
        QVERIFY(boxText.contains("password"));
        const QPoint mainCentre = program.form1->geometry().center();
        // One pixel off in each direction is allowed, since centring windows of odd and even sizes
        // rounds to whole pixels.
        for (const QPoint& centre : centres)
            QVERIFY2((centre - mainCentre).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }

    // A file name is shown as written, never read as markup, in the prompt and in a message.
    void namesAreNeverMarkup() {
        const QByteArray name = "<b>SECRET<i>.DB";
        QVERIFY(QFile::copy(m_path + "/SECRET.DB", m_path + "/" + name));
        StartedProgram program;
        select(program, QString::fromLatin1(name));
        QString promptText;
        // Starts as true, so a prompt in which no label holds the name fails the test instead of
        // passing unnoticed.
        bool promptIsMarkup = true;
        ModalAnswerer answerer({[&](QWidget* prompt) {
            // Any label may hold the name, so all are searched by their text.
            for (auto* label : prompt->findChildren<QLabel*>()) {
                if (label->text().contains(name)) {
                    promptText = label->text();
                    promptIsMarkup = readAsMarkup(label->textFormat(), label->text());
                }
            }
            QTest::keyClick(prompt, Qt::Key_Escape);
        }});
        // Cancelling the prompt raises an error as well; recording it keeps a second modal window
        // from coming up with no handler left.
        ErrorRecorder errors;
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(answerer.left(), 0);
        QVERIFY2(promptText.contains(m_path + "/" + name), qPrintable(promptText));
        QVERIFY(!promptIsMarkup);
    }

    void messagesAreNeverMarkup() {
        StartedProgram program;
        bool boxIsMarkup = true;
        ModalAnswerer answerer({[&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            boxIsMarkup = readAsMarkup(box->textFormat(), box->text());
            box->close();
        }});
        // Called directly, as no table is needed. It returns once the handler has closed the box,
        // so the results can be read on the next lines.
        TApplication::ShowException(std::runtime_error("<i>cannot</i> open\ntables/<b>x</b>.db"));
        QCOMPARE(answerer.left(), 0);
        QVERIFY(!boxIsMarkup);
    }

    void cancellingThePasswordFailsTheOpen() {
        StartedProgram program;
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        QTest::keyClicks(richEdit, "kept");
        select(program, "SECRET.DB");
        ModalAnswerer answerer({[](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }});
        ErrorRecorder errors;
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        // Cancelling counts as a failed open: one message, and the typed text stays as it was.
        QCOMPARE(errors.messages.size(), 1);
        QVERIFY(errors.messages[0].contains("password"));
        QCOMPARE(richEdit->toPlainText(), QStringLiteral("kept"));
    }

private:
    void select(StartedProgram& program, const QString& name) {
        auto* files = program.find<TFileListBox>("FileList1");
        clickItem(*files, itemNamed(*files, name));
        // Confirms that the click reached the program and set the full path, so a later failure is
        // not due to a missed selection.
        QCOMPARE(program.form1->Table1.TableName(), (m_path + '/' + name).toStdString());
    }

    // Held by pointer so that cleanup can delete the folder, with everything in it, after each
    // test.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

QTEST_MAIN(TextAreaTest)
#include "tst_textarea.moc"
