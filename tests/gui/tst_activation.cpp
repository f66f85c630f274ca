// Which window is active, under a real X server with a window manager: the offscreen platform
// activates every window it shows, so only here does showing without activation show.
// Starts its own Xvfb and openbox; skipped when either is missing.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GuiTestSupport.h"

extern char** environ;

namespace {

constexpr int SkipStatus = 77;  // what ctest is told a skipped run returns

pid_t spawn(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // Their chatter is no part of the test's output.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    return failed == 0 ? pid : -1;
}

void stop(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// A private X server on a display number it picks itself, and a window manager on it.
class PrivateDisplay {
public:
    bool start(const QString& xvfb, const QString& openbox, const QString& folder) {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_server = spawn({xvfb.toStdString(), "-displayfd", std::to_string(fds[1]), "-nolisten",
                          "tcp", "-screen", "0", "1024x768x24"});
        ::close(fds[1]);
        std::string display;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (m_server > 0 && ::poll(&ready, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 &&
               c != '\n')
            display += c;
        ::close(fds[0]);
        if (display.empty())
            return false;
        ::setenv("DISPLAY", (':' + display).c_str(), 1);

        // openbox runs its start-up command once it manages the screen.
        const QString flag = folder + "/wm-ready";
        const QString touch = QStandardPaths::findExecutable(QStringLiteral("touch"));
        m_manager = spawn({openbox.toStdString(), "--sm-disable", "--startup",
                           (touch + ' ' + flag).toStdString()});
        for (int i = 0; i < 100 && m_manager > 0 && !QFile::exists(flag); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return QFile::exists(flag);
    }
    ~PrivateDisplay() {
        stop(m_manager);
        stop(m_server);
    }

private:
    pid_t m_server = -1;
    pid_t m_manager = -1;
};

}  // namespace

class ActivationTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(QDir::setCurrent(QDir::tempPath())); }

    void atStartTheMainWindowIsActiveWithAboutAboveIt() {
        TForm1 form1;
        TForm2* form2 = start(form1);
        QTRY_COMPARE(QApplication::activeWindow(), &form1);
        // Given time, the window manager would have moved the activation by now.
        QTest::qWait(500);
        QCOMPARE(QApplication::activeWindow(), &form1);
        QVERIFY(form2->isVisible());
    }

    void aboutActivatesTheAboutWindow() {
        TForm1 form1;
        TForm2* form2 = start(form1);
        QTRY_COMPARE(QApplication::activeWindow(), &form1);

        QTest::mouseClick(form2->findChild<QPushButton*>(QStringLiteral("Button1")),
                          Qt::LeftButton);
        QTRY_VERIFY(!form2->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), &form1);
        QTest::mouseClick(form1.findChild<QWidget*>(QStringLiteral("SpeedButton4")),
                          Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), form2);
    }

private:
    // Both windows as the entry makes them, the main window shown; returns the About window
    // once it is on the screen.
    static TForm2* start(TForm1& form1) {
        TApplication::setTitle(QStringLiteral("Tabulix"));
        auto* form2 = new TForm2(&form1);
        form1.setAboutWindow(form2);
        form1.show();
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&form1));
            QTRY_VERIFY(form2->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(form2));
        }();
        return form2;
    }
};

int main(int argc, char** argv) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        std::puts("SKIP: needs Xvfb and openbox");
        return SkipStatus;
    }
    QTemporaryDir folder;
    PrivateDisplay display;
    if (!folder.isValid() || !display.start(xvfb, openbox, folder.path())) {
        std::puts("SKIP: the private X server or window manager did not start");
        return SkipStatus;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // No session bus: the user's own stays untouched, and none is started for the display.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder.filePath("no-bus")).toUtf8(), 1);
    TApplication app(argc, argv);
    ActivationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_activation.moc"
