// Start-up and the About window: places, ownership, focus, showing and hiding, Exit.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include "BuildInfo.h"
#include "GuiTestSupport.h"

namespace {

// Notes, for each showing of a window, whether it was asked to show without activation.
class ShowRecorder : public QObject {
public:
    // One entry per Show event, in order of arrival, so comparing the whole list checks how often
    // the window was shown as well as how.
    QList<bool> withoutActivating;

protected:
    // The attribute is read while the Show event is being delivered, because it may be cleared
    // again once the window is up. The cast is unchecked, so this filter may be installed on
    // widgets only.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            withoutActivating << static_cast<QWidget*>(watched)->testAttribute(
                Qt::WA_ShowWithoutActivating);
        // False lets the event go on to the window, which then shows as it would without the
        // recorder.
        return false;
    }
};

}  // namespace

// Each test but one builds its own StartedProgram, so a window moved or hidden in one test does
// not change where the next one starts. The exception sets up the forms by hand, to watch the
// first showing.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test and skips the test if a check here fails. The tests write
    // nothing into the folder, so the program starts in an empty one.
    void init() {
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir::setCurrent(m_folder.path()));
    }

    void windowsStandWhereDesigned() {
        StartedProgram program;
        // pos() counts the window frame and size() leaves it out, so the two values describe
        // different rectangles.
        QCOMPARE(program.form1->pos(), QPoint(30, 30));
        QCOMPARE(program.form1->size(), QSize(542, 280));
        QCOMPARE(program.form1->windowTitle(), QStringLiteral("Tabulix 1.01"));
        QVERIFY(program.form2->isVisible());
        QCOMPARE(program.form2->pos(), QPoint(50, 50));
        QCOMPARE(program.form2->size(), QSize(306, 233));
        QCOMPARE(program.form2->windowTitle(), QStringLiteral("ABout"));
        // Neither window can be resized.
        QCOMPARE(program.form1->minimumSize(), program.form1->maximumSize());
        QCOMPARE(program.form2->minimumSize(), program.form2->maximumSize());
    }

    void aboutWindowBelongsToTheMainWindow() {
        StartedProgram program;
        QCOMPARE(program.form2->parentWidget(), program.form1.get());
        // windowType() gives only the type bits; the hints are flags of their own and are checked
        // separately below.
        QCOMPARE(program.form2->windowType(), Qt::Tool);
        QVERIFY(!program.form2->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!program.form1->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!program.form1->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(program.form1->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QVERIFY(!program.form2->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    }

    void focusStartsInTheTextAreaWhereTabInsertsATab() {
        StartedProgram program;
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        // This is the focus of the whole application, so it also shows that the visible About
        // window has not taken the keyboard.
        QCOMPARE(QApplication::focusWidget(), richEdit);
        QCOMPARE(richEdit->toPlainText(), QString());

        QTest::keyClick(richEdit, Qt::Key_Tab);
        QCOMPARE(richEdit->toPlainText(), QStringLiteral("\t"));
        QCOMPARE(QApplication::focusWidget(), richEdit);
    }

    void focusMovesInDesignedOrder() {
        StartedProgram program;
        auto* drives = program.find<QWidget>("DriveComboBox1");
        // Each Tab goes to the widget the previous one led to. The walk has to end at RichEdit1,
        // since there Tab is typed as text.
        drives->setFocus();
        QTest::keyClick(drives, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), program.find<QWidget>("DirectoryListBox1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), program.find<QWidget>("FileList1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), program.find<QWidget>("RichEdit1"));
    }

    void speedButtonsLeaveTheFocusAlone() {
        StartedProgram program;
        auto* folders = program.find<QWidget>("DirectoryListBox1");
        // The focus is put on a control other than RichEdit1, where it starts; otherwise a click
        // that sent it back there would go unnoticed.
        folders->setFocus();
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), folders);
    }

    void aboutTextHasTenLinesWithTheCopyrightSecond() {
        StartedProgram program;
        auto* memo = program.form2->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        QVERIFY(memo->isReadOnly());
        // split() keeps empty parts, so the blank lines count towards the ten and the indexes
        // below are true line numbers less one.
        const QStringList lines = memo->toPlainText().split('\n');
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[0], QString());
        // The length is passed with the data, so nothing depends on a terminating zero.
        QCOMPARE(lines[1], QString::fromUtf8(BuildInfo::CopyrightNotice.data(),
                                             BuildInfo::CopyrightNotice.size()));
        QCOMPARE(lines[3], QStringLiteral("Tabulix lets you view and print DB/DBF files for easy"));
        QCOMPARE(lines[4], QStringLiteral("and fast structure overview"));
        QVERIFY(lines[2].isEmpty() && lines[5].isEmpty() && lines[7].isEmpty());
        QVERIFY(lines[6].contains('('));
        QVERIFY(lines[9].contains('@'));
    }

    void aboutTwiceGivesTheSameWindowInFront() {
        StartedProgram program;
        auto* about = program.find<QWidget>("SpeedButton4");
        QTest::mouseClick(about, Qt::LeftButton);
        QTest::mouseClick(about, Qt::LeftButton);
        // The search covers all descendants of the main window, so a second About window created
        // by either click would be counted.
        QCOMPARE(program.form1->findChildren<TForm2*>().size(), 1);
        QVERIFY(program.form2->isVisible());
    }

    // At start the About window stands above the main window without taking the activation.
    void aboutWindowIsShownWithoutActivationAtStart() {
        // StartedProgram returns with the About window already visible, too late for a filter.
        // Here the recorder is installed before the first show().
        TApplication::setTitle(QStringLiteral("Tabulix"));
        TForm1 form1;
        // Owned by form1, which deletes it when the test ends.
        auto* form2 = new TForm2(&form1);
        form1.setAboutWindow(form2);
        ShowRecorder shows;
        form2->installEventFilter(&shows);
        form1.show();
        // Only form1 is shown by the test; the About window follows by itself, perhaps later,
        // hence the wait.
        QTRY_VERIFY(form2->isVisible());
        QCOMPARE(shows.withoutActivating, QList<bool>{true});
        // Only that first showing: "About" activates it later.
        QVERIFY(!form2->testAttribute(Qt::WA_ShowWithoutActivating));
    }

    // "About" brings the About window forward and gives it the keyboard, whether it was still
    // shown from the start or closed with OK.
    void aboutActivatesTheAboutWindow_data() {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("shown since the start") << false;
        QTest::newRow("closed with OK") << true;
    }
    void aboutActivatesTheAboutWindow() {
        QFETCH(bool, closedFirst);
        StartedProgram program;
        if (closedFirst) {
            QTest::mouseClick(program.form2->findChild<QPushButton*>(QStringLiteral("Button1")),
                              Qt::LeftButton);
            QVERIFY(!program.form2->isVisible());
            // The main window must be active again first, or the check after the click could pass
            // on activation left from before.
            program.form1->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), program.form1.get());
        }
        QTest::mouseClick(program.find<QWidget>("SpeedButton4"), Qt::LeftButton);
        QVERIFY(program.form2->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), program.form2);
        // Alt+O now presses its OK; nothing is typed into the report.
        QTest::keyClick(program.form2->focusWidget(), Qt::Key_O, Qt::AltModifier);
        // A button pressed by its Alt key clicks a moment later, so the hiding is waited for.
        QTRY_VERIFY(!program.form2->isVisible());
        QCOMPARE(program.find<QPlainTextEdit>("RichEdit1")->toPlainText(), QString());
    }

    void okHidesAndAboutShowsTheWindowWhereItWas() {
        StartedProgram program;
        // Differs from the designed 50, 50, so a window put back to its starting place would fail
        // the last check.
        program.form2->move(120, 90);
        auto* ok = program.form2->findChild<QPushButton*>(QStringLiteral("Button1"));
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!program.form2->isVisible());
        QVERIFY(program.form1->isVisible());

        QTest::mouseClick(program.find<QWidget>("SpeedButton4"), Qt::LeftButton);
        QVERIFY(program.form2->isVisible());
        QCOMPARE(program.form2->pos(), QPoint(120, 90));
    }

    void escapeAndEnterElsewhereLeaveAboutOpen() {
        StartedProgram program;
        // Qt counts a tool window as active with its owner, so its own focus widget is checked.
        auto* memo = program.form2->findChild<QWidget*>(QStringLiteral("Memo1"));
        // A QDialog would close on Escape and press its default button on Enter; here neither key
        // may do so while the memo has the focus.
        QCOMPARE(program.form2->focusWidget(), memo);
        QTest::keyClick(memo, Qt::Key_Escape);
        QTest::keyClick(memo, Qt::Key_Return);
        QVERIFY(program.form2->isVisible());

        // Enter presses "&OK" once it has the focus.
        QTest::keyClick(memo, Qt::Key_Tab);
        auto* ok = program.form2->findChild<QPushButton*>(QStringLiteral("Button1"));
        // Tab leaves this memo, whereas in RichEdit1 it inserts a character.
        QCOMPARE(program.form2->focusWidget(), ok);
        QTest::keyClick(ok, Qt::Key_Return);
        QVERIFY(!program.form2->isVisible());
    }

    void closeBoxOnlyHidesAbout() {
        StartedProgram program;
        // form2 is used again after closing, so the close must hide the window and not delete it.
        QVERIFY(program.form2->close());
        QVERIFY(!program.form2->isVisible());
        QVERIFY(program.form1->isVisible());
    }

    void exitClosesTheMainWindowAndEndsTheProgram() {
        StartedProgram program;
        // The click is queued for the running loop, because a request to quit made before exec()
        // has no effect.
        QTimer::singleShot(
            0, [&] { QTest::mouseClick(program.find<QWidget>("SpeedButton3"), Qt::LeftButton); });
        // Runs the real event loop; it must end by itself while the About window is shown.
        QTimer::singleShot(5000, [] { QApplication::exit(1); });
        // If Exit fails to end the loop, the five-second timer ends it with 1, so the test fails
        // here instead of hanging.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!program.form1->isVisible());
    }

private:
    QTemporaryDir m_folder;
};

// Creates the QApplication that widgets need, then runs the private slots as tests; init and the
// _data slot are recognised by their names.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
