// Work that takes long, run off the window's thread: progress, Cancel, failures, and the text
// area it fills or leaves alone.
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "GuiTestSupport.h"

namespace {

// How the fake work ends.
enum class Ending { Text, Failure, StopWhenCancelled, IgnoreCancel };

// Steps of 10 ms each, saying how far it is after every step, until cancelled.
BackgroundWork::Work slowWork(int steps, Ending ending, std::atomic<int>* stepsDone = nullptr) {
    // Copies its settings because it runs after slowWork has returned. The stepsDone pointer is
    // copied too, so the counter it points to must outlive the work.
    return [=](const WorkControl& control) -> std::string {
        for (int step = 1; step <= steps; ++step) {
            // Looked at before each step, so cancelled work ends within about 10 ms. The other
            // endings never look and run through all their steps.
            if (*control.cancel && ending == Ending::StopWhenCancelled)
                throw std::runtime_error("stopped");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Reports the amount done and the total; with 80 steps it goes from 4096 to 327680 of
            // 327680.
            control.progress(std::uint64_t(step) * 4096, std::uint64_t(steps) * 4096);
            if (stepsDone != nullptr)
                *stepsDone = step;
        }
        // The first line has no full stop, but the message the test expects has one: it is added
        // on the way to the user.
        if (ending == Ending::Failure)
            throw std::runtime_error("the table could not be read\n/data/T.DBF");
        return "first line\nsecond line\n";
    };
}

}  // namespace

// Lets Ending be a test column type. The macro must stand outside any namespace and before the
// first use of the column.
Q_DECLARE_METATYPE(Ending)

class BackgroundTest : public QObject {
    Q_OBJECT

private slots:
    void theTextArrivesOrTheAreaStaysAsItWas_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("quick work") << 2 << Ending::Text << false << "first line\nsecond line\n"
                                    << "";
        QTest::newRow("long work") << 80 << Ending::Text << false << "first line\nsecond line\n"
                                   << "";
        QTest::newRow("failure") << 80 << Ending::Failure << false << "kept\n"
                                 << "the table could not be read.\n/data/T.DBF";
        // About four seconds of work, so plenty is left when Cancel is clicked.
        QTest::newRow("cancelled: the work stops") << 400 << Ending::StopWhenCancelled << true
                                                   << "kept\n"
                                                   << "";
        // Work that ends well after Cancel: its text is dropped all the same.
        QTest::newRow("cancelled: the work runs on") << 80 << Ending::IgnoreCancel << true
                                                     << "kept\n"
                                                     << "";
    }
    void theTextArrivesOrTheAreaStaysAsItWas() {
        QFETCH(int, steps);
        QFETCH(Ending, ending);
        QFETCH(bool, cancel);
        QFETCH(QString, text);
        QFETCH(QString, message);
        StartedProgram program;
        ErrorRecorder errors;
        auto* richEdit = program.find<QPlainTextEdit>("RichEdit1");
        richEdit->setPlainText("kept\n");
        BackgroundWork& background = program.form1->background();
        // Set up before the work starts, so that its end cannot be missed.
        QSignalSpy finished(&background, &BackgroundWork::finished);
        std::atomic<int> stepsDone{0};

        program.form1->showInBackground("Working", slowWork(steps, ending, &stepsDone));
        QVERIFY(background.running());
        // Work of up to ten steps, about 100 ms, is expected to end without a progress window; the
        // check near the end covers that.
        if (steps > 10) {
            // Shown once the work has run a while, moving with it while the window's events
            // go on being handled (QTRY spins the window's event loop).
            QTRY_VERIFY(background.progressWindow() && background.progressWindow()->isVisible());
            QProgressDialog* progress = background.progressWindow();
            QCOMPARE(progress->windowModality(), Qt::WindowModal);
            QTRY_VERIFY(progress->value() > 0);
            QVERIFY(progress->value() < progress->maximum());
            if (cancel) {
                auto* button = progress->findChild<QPushButton*>();
                QVERIFY(button != nullptr);
                QCOMPARE(button->text(), QStringLiteral("Cancel"));
                QTest::mouseClick(button, Qt::LeftButton);
                // No events are handled between the click and this check, so the window must go at
                // once and not wait for the work to stop.
                QVERIFY(!progress->isVisible());
            }
        }
        // The longest run takes four seconds or more, too close to the usual five-second limit of
        // QTRY_COMPARE.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY(!background.running());
        if (ending == Ending::StopWhenCancelled)
            QVERIFY(stepsDone < steps);
        // Even after Cancel, finished comes only once the work has really returned, here after all
        // 80 steps.
        if (ending == Ending::IgnoreCancel)
            QCOMPARE(stepsDone.load(), steps);
        QCOMPARE(richEdit->toPlainText(), text);
        // Cancelled work throws as well, yet only a failure nobody asked for may show a message.
        QCOMPARE(errors.messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (steps <= 10)
            QVERIFY(!background.progressWindow() || !background.progressWindow()->isVisible());
        // The cursor is at the start, so a long text is read from its top.
        if (!cancel && ending == Ending::Text)
            QCOMPARE(richEdit->textCursor().position(), 0);
    }

    // Cancelled work is heard as cancelled, done work with news made from its text.
    void theEndIsHeard_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("heard");
        QTest::newRow("done") << false << "Done: 2 lines";
        QTest::newRow("cancelled") << true << "Cancelled; the text is unchanged";
    }
    void theEndIsHeard() {
        QFETCH(bool, cancel);
        QFETCH(QString, heard);
        StartedProgram program;
        BackgroundWork& background = program.form1->background();
        QSignalSpy finished(&background, &BackgroundWork::finished);
        // 1000 steps take at least ten seconds, so the work cannot be done before it is cancelled;
        // the 5 steps of the other row end by themselves.
        program.form1->showInBackground(
            "Working", slowWork(cancel ? 1000 : 5, Ending::StopWhenCancelled),
            [](const std::string& text) {
                return QStringLiteral("Done: %1 lines")
                    .arg(std::count(text.begin(), text.end(), '\n'));
            },
            "Cancelled; the text is unchanged");
        if (cancel)
            background.cancel();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        // Waits again, since the status may be set only after finished has been heard.
        QTRY_COMPARE(program.form1->findChild<QWidget*>("SpokenStatus")->accessibleName(), heard);
    }

    void onlyOneRunAtATime() {
        StartedProgram program;
        BackgroundWork& background = program.form1->background();
        QVERIFY(background.start("first", slowWork(30, Ending::Text), [](const std::string&) {}));
        bool secondDone = false;
        // The refusal is the return value; the second work is not queued, so its callback must
        // still be unused when the first ends.
        QVERIFY(!background.start("second", slowWork(1, Ending::Text),
                                  [&](const std::string&) { secondDone = true; }));
        QSignalSpy finished(&background, &BackgroundWork::finished);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!secondDone);
    }

    // The window closed and destroyed while work runs: the work is asked to stop and waited
    // for, and nothing it returns is used.
    void destroyedWhileWorking() {
        // Declared outside the block so that it outlives the window and the work that writes to
        // it.
        std::atomic<int> stepsDone{0};
        {
            StartedProgram program;
            program.form1->showInBackground("Working",
                                            slowWork(1000, Ending::StopWhenCancelled, &stepsDone));
            // Makes sure the work is under way, so that the window is not destroyed before the
            // first step is done.
            QTRY_VERIFY(stepsDone > 0);
        }
        // Fewer than all steps shows that closing cut the work short instead of sitting out its
        // ten seconds.
        QVERIFY(stepsDone < 1000);
    }
};

// Windows need a full QApplication, which this main creates.
QTEST_MAIN(BackgroundTest)
#include "tst_background.moc"
