// The windowed program's start-up, Get Structure and memory, in a process that builds the windows
// as the program's entry does. Prints figures for bench-gui.py; needs a display (Xvfb will do).
#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Application.h"
#include "FileListBox.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the script's time.monotonic_ns()

// The main window's designed client size.
constexpr int BareWidth = 542;
constexpr int BareHeight = 280;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// "VmRSS" and "VmHWM" of /proc/self/status, in KiB.
long statusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key + ":"))
            return std::atol(line.c_str() + key.size() + 1);
    }
    return -1;
}

// Notes the first paint of the main window and the expose of its native window; once that paint
// and the flush after it are done, prints the times since the spawn and leaves the event loop.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget& form, Clock::time_point spawned) : m_form(form), m_spawned(spawned) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && m_exposeMs < 0 && watched == m_form.windowHandle())
            m_exposeMs = msSince(m_spawned);
        if (event->type() == QEvent::Paint && m_paintMs < 0 && watched == &m_form) {
            m_paintMs = msSince(m_spawned);
            // Runs once the whole window has been painted and flushed to the display.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::printf("first-frame-ms %.2f\nexpose-ms %.2f\npaint-start-ms %.2f\n",
                                msSince(m_spawned), m_exposeMs, m_paintMs);
                    std::printf("rss-kib %ld\nhwm-kib %ld\n", statusKiB("VmRSS"),
                                statusKiB("VmHWM"));
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& m_form;
    Clock::time_point m_spawned;
    double m_exposeMs = -1;
    double m_paintMs = -1;
};

// Counts paints of a widget, to wait until a change has reached the screen.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

int firstFrame(int argc, char** argv) {
    const Clock::time_point spawned{std::chrono::nanoseconds(std::atoll(argv[2]))};
    // From here on as the program's entry.
    TApplication Application(argc, argv);
    TApplication::setTitle(QStringLiteral("Tabulix"));
    TForm1 Form1;
    auto* Form2 = new TForm2(&Form1);
    Form1.setAboutWindow(Form2);
    FirstFrameWatch watch(Form1, spawned);
    Application.installEventFilter(&watch);
    return Application.Run(Form1);
}

// The same measure for a bare Qt Widgets window of the main window's size, a list beside a
// text area: what any such program costs on this machine, to set Tabulix's own start against.
int bareFirstFrame(int argc, char** argv) {
    const Clock::time_point spawned{std::chrono::nanoseconds(std::atoll(argv[2]))};
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(new QListWidget(&window));
    layout->addWidget(new QPlainTextEdit(&window));
    window.resize(BareWidth, BareHeight);
    FirstFrameWatch watch(window, spawned);
    application.installEventFilter(&watch);
    window.show();
    return QApplication::exec();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_gui: %s\n", what);
    std::exit(1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int structure(int argc, char** argv) {
    const QFileInfo table(QString::fromLocal8Bit(argv[2]));
    const int runs = std::max(1, std::atoi(argv[3]));
    if (!QDir::setCurrent(table.absolutePath()))
        fail("cannot enter the table's folder");

    TApplication Application(argc, argv);
    TApplication::setTitle(QStringLiteral("Tabulix"));
    QStringList errors;
    TApplication::setErrorSink([&errors](const QString& text) { errors << text; });
    TForm1 Form1;
    auto* Form2 = new TForm2(&Form1);
    Form1.setAboutWindow(Form2);
    Form1.show();
    if (!QTest::qWaitForWindowExposed(&Form1))
        fail("the main window was not exposed");
    // The About window, shown once the main window is up.
    if (!QTest::qWaitFor([Form2] { return Form2->isVisible(); }, 5000))
        fail("the About window did not come up");
    const long startRss = statusKiB("VmRSS");

    auto* fileList = Form1.findChild<TFileListBox*>(QStringLiteral("FileList1"));
    auto* getStructure = Form1.findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"));
    auto* richEdit = Form1.findChild<QPlainTextEdit*>(QStringLiteral("RichEdit1"));
    if (fileList == nullptr || getStructure == nullptr || richEdit == nullptr)
        fail("a control of the main window is missing");
    const QModelIndexList found = fileList->model()->match(
        fileList->model()->index(0, 0), Qt::DisplayRole, table.fileName(), 1, Qt::MatchFixedString);
    if (found.isEmpty())
        fail("the table is not in the file list");
    fileList->scrollTo(found.first());
    QTest::mouseClick(fileList->viewport(), Qt::LeftButton, {},
                      fileList->visualRect(found.first()).center());
    if (!QByteArray::fromStdString(fileList->FileName())
             .endsWith(QFile::encodeName(table.fileName())))
        fail("clicking the table did not select it");

    PaintCounter paints;
    richEdit->viewport()->installEventFilter(&paints);
    std::vector<double> handlerMs;
    std::vector<double> shownMs;
    for (int run = 0; run <= runs; ++run) {  // run 0 is the cold one, kept apart
        const int paintsBefore = paints.count;
        const Clock::time_point start = Clock::now();
        QTest::mouseClick(getStructure, Qt::LeftButton);
        const double handler = msSince(start);
        // The report has reached the screen once the text area has painted it.
        while (paints.count == paintsBefore && msSince(start) < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double shown = msSince(start);
        if (paints.count == paintsBefore)
            fail("the text area was not repainted");
        if (!errors.isEmpty())
            fail(qPrintable(errors.first()));
        if (run == 0) {
            std::printf("structure-cold-ms %.3f\n", shown);
        } else {
            handlerMs.push_back(handler);
            shownMs.push_back(shown);
        }
    }
    std::printf("runs %d\nstructure-handler-ms %.3f\nstructure-shown-ms %.3f\n", runs,
                median(handlerMs), median(shownMs));
    std::printf("structure-shown-min-ms %.3f\nstructure-shown-max-ms %.3f\n",
                *std::min_element(shownMs.begin(), shownMs.end()),
                *std::max_element(shownMs.begin(), shownMs.end()));
    std::printf("report-lines %d\nreport-chars %d\n", richEdit->document()->blockCount(),
                richEdit->document()->characterCount());
    std::printf("start-rss-kib %ld\nrss-kib %ld\nhwm-kib %ld\n", startRss, statusKiB("VmRSS"),
                statusKiB("VmHWM"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "first-frame" && argc == 3)
        return firstFrame(argc, argv);
    if (mode == "bare-first-frame" && argc == 3)
        return bareFirstFrame(argc, argv);
    if (mode == "structure" && argc == 4)
        return structure(argc, argv);
    std::fprintf(stderr,
                 "usage: bench_gui first-frame START_NS   (CLOCK_MONOTONIC ns at the spawn)\n"
                 "       bench_gui bare-first-frame START_NS   (a bare Qt Widgets window)\n"
                 "       bench_gui structure TABLE RUNS   (browsing starts in TABLE's folder)\n");
    return 2;
}
