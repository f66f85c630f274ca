// tabulix-report asking for a password on a terminal: a pseudo-terminal stands in for the
// user's, and the test checks its settings after each way the prompt can end.
#include <QtTest>

#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "DbfBuilder.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxPassword.h"

namespace {

using namespace std::chrono_literals;

constexpr char Password[] = "pw";
constexpr auto Patience = 10s;

// The program started as a shell starts a job: a session on the pseudo-terminal whose leader
// (standing in for the shell) starts the program in a process group of its own, in the
// foreground, and passes on what becomes of it. A stop signal would be dropped for a process
// group with no parent in the session, so the leader is needed.
class TerminalJob {
public:
    // outputFile, when given, takes standard output in place of the terminal.
    TerminalJob(const QByteArray& program, const QList<QByteArray>& arguments,
                const QByteArray& outputFile = {}) {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            qFatal("no pseudo-terminal");
        const QByteArray slaveName = ::ptsname(m_master);
        m_slave = ::open(slaveName.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        int events[2];
        if (m_slave < 0 || ::pipe2(events, O_CLOEXEC) != 0)
            qFatal("no pseudo-terminal");
        // Read before the program starts: once it runs, it may reach its prompt at any moment.
        m_echoedAtStart = echoing();
        std::vector<QByteArray> argv = {program};
        for (const QByteArray& argument : arguments) argv.push_back(argument);
        std::vector<char*> argvPointers;
        for (QByteArray& argument : argv) argvPointers.push_back(argument.data());
        argvPointers.push_back(nullptr);

        // Only async-signal-safe calls after fork.
        if ((m_leader = ::fork()) == 0) {
            ::setsid();
            const int terminal = ::open(slaveName.constData(), O_RDWR);
            const pid_t job = ::fork();
            if (job == 0) {
                ::setpgid(0, 0);
                sigset_t ttou;
                sigemptyset(&ttou);
                sigaddset(&ttou, SIGTTOU);
                ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
                ::tcsetpgrp(terminal, ::getpid());
                ::sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                for (int fd = 0; fd < 3; ++fd) ::dup2(terminal, fd);
                if (!outputFile.isEmpty())
                    ::dup2(::open(outputFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                           STDOUT_FILENO);
                ::execv(argvPointers[0], argvPointers.data());
                ::_exit(127);
            }
            ::setpgid(job, job);
            ::write(events[1], &job, sizeof job);
            for (int status = 0; ::waitpid(job, &status, WUNTRACED | WCONTINUED) == job;) {
                ::write(events[1], &status, sizeof status);
                if (WIFEXITED(status) || WIFSIGNALED(status))
                    ::_exit(0);
            }
            ::_exit(1);
        }
        ::close(events[1]);
        m_events = events[0];
        if (!readEvent(&m_job, sizeof m_job))
            qFatal("the job did not start");
    }
    ~TerminalJob() {
        if (!m_ended)
            ::kill(m_job, SIGKILL);
        ::waitpid(m_leader, nullptr, 0);
        ::close(m_events);
        ::close(m_slave);
        ::close(m_master);
    }
    TerminalJob(const TerminalJob&) = delete;
    TerminalJob& operator=(const TerminalJob&) = delete;

    pid_t pid() const { return m_job; }

    bool echoedAtStart() const { return m_echoedAtStart; }
    bool echoing() const {
        termios settings{};
        ::tcgetattr(m_slave, &settings);
        return (settings.c_lflag & ECHO) != 0;
    }
    bool waitForEcho(bool on) const {
        for (auto end = std::chrono::steady_clock::now() + Patience;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(5ms))
            if (echoing() == on)
                return true;
        return false;
    }

    // Everything the program wrote to the terminal until text appears (or the time is up).
    QByteArray readUntil(const QByteArray& text) {
        for (auto end = std::chrono::steady_clock::now() + Patience;
             !m_screen.contains(text) && std::chrono::steady_clock::now() < end;) {
            pollfd ready{m_master, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            m_screen.append(buffer, got);
        }
        return m_screen;
    }
    // Everything the program wrote to the terminal, once it has ended.
    QByteArray readAll() {
        pollfd ready{m_master, POLLIN, 0};
        char buffer[4096];
        for (ssize_t got = 0; ::poll(&ready, 1, 200) > 0 &&
                              (got = ::read(m_master, buffer, sizeof buffer)) > 0;)
            m_screen.append(buffer, got);
        return m_screen;
    }
    void type(const QByteArray& text) const { ::write(m_master, text.constData(), text.size()); }

    // The next change of the job's state: stopped, continued, ended; -1 when none comes.
    int nextStatus() {
        int status = -1;
        if (!readEvent(&status, sizeof status))
            return -1;
        m_ended = WIFEXITED(status) || WIFSIGNALED(status);
        return status;
    }

private:
    bool readEvent(void* data, std::size_t size) const {
        pollfd ready{m_events, POLLIN, 0};
        if (::poll(&ready, 1, std::chrono::milliseconds(Patience).count()) <= 0)
            return false;
        return ::read(m_events, data, size) == static_cast<ssize_t>(size);
    }

    int m_master = -1;
    int m_slave = -1;
    int m_events = -1;
    pid_t m_leader = -1;
    pid_t m_job = -1;
    bool m_ended = false;
    bool m_echoedAtStart = false;
    QByteArray m_screen;
};

}  // namespace

class TerminalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        // Escape sequences in the name, which the prompt must show readably.
        m_table = m_folder.filePath("enc\x1B[2J.db").toUtf8();
        ParadoxBuilder()
            .field(ParadoxBuilder::Alpha, 8, "Secret")
            .passwordChecksum(paradoxPasswordChecksum(Password))
            .writeTo(m_table.toStdString());
    }

    // Interrupted at the prompt: echo back on, then the signal's own default action.
    void signalAtThePromptRestoresTheTerminal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGQUIT") << SIGQUIT;
    }
    void signalAtThePromptRestoresTheTerminal() {
        QFETCH(int, signal);
        TerminalJob job(TABULIX_REPORT_COMMAND, {m_table});
        QVERIFY(job.echoedAtStart());
        const QByteArray screen = job.readUntil(".db: ");
        QVERIFY(screen.endsWith(".db: "));
        QVERIFY(!job.echoing());

        ::kill(job.pid(), signal);
        const int status = job.nextStatus();
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);
        QVERIFY(job.echoing());
        QCOMPARE(screen, "Password for " + m_folder.path().toUtf8() + "/enc\uFFFD[2J.db: ");
    }

    // Stopped at the prompt (Ctrl-Z), echo comes back for the shell; continued (fg), the typing
    // is hidden again and the password still works.
    void stopAndContinueAtThePrompt() {
        TerminalJob job(TABULIX_REPORT_COMMAND, {m_table});
        QVERIFY(job.readUntil("Password for ").contains("Password for "));
        QVERIFY(!job.echoing());

        ::kill(job.pid(), SIGTSTP);
        QVERIFY(WIFSTOPPED(job.nextStatus()));
        QVERIFY(job.echoing());

        ::kill(job.pid(), SIGCONT);
        QVERIFY(WIFCONTINUED(job.nextStatus()));
        QVERIFY(job.waitForEcho(false));

        job.type(QByteArray(Password) + "\n");
        const QByteArray screen = job.readUntil("+- Field name   = Secret");
        QVERIFY2(screen.contains("+- Field name   = Secret"), screen);
        QVERIFY(!screen.contains(QByteArray(Password) + "\r\n"));
        const int status = job.nextStatus();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(job.echoing());
    }

    // The user ends the input at the prompt: the table fails, the terminal is as it was.
    void endOfInputAtThePrompt() {
        TerminalJob job(TABULIX_REPORT_COMMAND, {m_table});
        QVERIFY(job.readUntil("Password for ").contains("Password for "));
        job.type("\x04");
        const int status = job.nextStatus();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        QVERIFY(job.echoing());
        QVERIFY(job.readUntil("none was given").contains("none was given"));
    }

    // While walking, a progress line on standard error when it is a terminal, taken away
    // before anything else is written there and never in the output.
    void progressLineOnlyOnTheTerminal() {
        QTemporaryDir tree;
        for (const char* folder : {"/a", "/b"}) {
            QVERIFY(QDir().mkpath(tree.path() + folder));
            ParadoxBuilder()
                .field(ParadoxBuilder::Alpha, 8, "Open")
                .writeTo((tree.path() + folder + "/t.db").toStdString());
        }
        const QByteArray output = tree.filePath("out").toUtf8();
        TerminalJob job(TABULIX_REPORT_COMMAND, {"-r", tree.path().toUtf8(), "missing"}, output);
        const int status = job.nextStatus();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        const QByteArray screen = job.readUntil("directory.");
        // Drawn at once, then at most a few times a second; cleared before the message.
        QVERIFY2(screen.startsWith("\r\x1B[K0 tables seen, in " + tree.path().toUtf8()), screen);
        QVERIFY2(screen.contains("\r\x1B[Ktabulix-report: "), screen);
        QVERIFY2(screen.contains("/missing: The folder cannot be read"), screen);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray out = file.readAll();
        QCOMPARE(out.count("The fields of table "), 2);
        QVERIFY(!out.contains('\x1B') && !out.contains("tables seen"));
    }

    // While exporting, a line says how far the table is, on the terminal only: never in the
    // output, and not at all while the rows themselves go to the terminal.
    void exportProgressOnlyOnTheTerminal_data() {
        QTest::addColumn<QList<QByteArray>>("options");
        QTest::addColumn<bool>("outputToFile");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("CSV into a folder") << QList<QByteArray>{"--export=csv", "--output=%1"}
                                           << false << true;
        QTest::newRow("script to standard output, a file")
            << QList<QByteArray>{"--export=postgresql"} << true << true;
        QTest::newRow("script to standard output, the terminal")
            << QList<QByteArray>{"--export=postgresql"} << false << false;
        QTest::newRow("CSV to standard output, the terminal")
            << QList<QByteArray>{"--export=csv", "--output=-"} << false << false;
    }
    void exportProgressOnlyOnTheTerminal() {
        QFETCH(QList<QByteArray>, options);
        QFETCH(bool, outputToFile);
        QFETCH(bool, drawn);
        QTemporaryDir folder;
        // A record, so that there is something to count.
        const QByteArray table = folder.filePath("t.dbf").toUtf8();
        DbfBuilder().field("OPEN", 'C', 8).addRecord("yes").writeTo(table.toStdString());
        QVERIFY(QDir().mkdir(folder.filePath("csv")));
        for (QByteArray& option : options) option.replace("%1", folder.filePath("csv").toUtf8());
        const QByteArray output = outputToFile ? folder.filePath("out").toUtf8() : QByteArray();
        TerminalJob job(TABULIX_REPORT_COMMAND, options << "--" << table, output);
        const int status = job.nextStatus();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        const QByteArray screen = job.readAll();
        // Drawn, then taken away before the program ends.
        const QByteArray line = "\r\x1B[K100% exported of " + table;
        QCOMPARE(screen.contains(line + "\r\x1B[K"), drawn);
        QCOMPARE(screen.contains("exported of"), drawn);
        if (outputToFile) {
            QFile file(output);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray out = file.readAll();
            QVERIFY(out.contains("CREATE TABLE"));
            QVERIFY(!out.contains('\x1B') && !out.contains("exported of"));
        }
    }

    // A walk at the terminal asks for passwords in the order of the tables, each table's
    // report right after its answer: with more tables than it takes to share them out between
    // two threads, none is asked for ahead of its turn.
    void walkAsksInTheOrderOfTheTables() {
        QTemporaryDir tree;
        constexpr int Tables = 6;
        for (int i = 1; i <= Tables; ++i)
            ParadoxBuilder()
                .field(ParadoxBuilder::Alpha, 8, "Secret" + std::to_string(i))
                .passwordChecksum(paradoxPasswordChecksum(Password))
                .writeTo(tree.filePath(QString("e%1.db").arg(i)).toStdString());
        TerminalJob job(TABULIX_REPORT_COMMAND, {"-r", tree.path().toUtf8()});
        for (int i = 1; i <= Tables; ++i) {
            const QByteArray prompt =
                "Password for " + tree.filePath(QString("e%1.db").arg(i)).toUtf8();
            const QByteArray screen = job.readUntil(prompt);
            QVERIFY2(screen.endsWith(prompt + ": "), screen);
            job.type(QByteArray(Password) + "\n");
            const QByteArray report = "+- Field name   = Secret" + QByteArray::number(i);
            QVERIFY2(job.readUntil(report).contains(report), screen);
        }
        const int status = job.nextStatus();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // With --no-password nothing is asked at the terminal: each encrypted table is reported
    // from its header, with a warning that its password was not checked.
    void noPasswordAsksNothing() {
        QTemporaryDir tree;
        for (int i = 1; i <= 2; ++i)
            ParadoxBuilder()
                .field(ParadoxBuilder::Alpha, 8, "Secret" + std::to_string(i))
                .passwordChecksum(paradoxPasswordChecksum(Password))
                .writeTo(tree.filePath(QString("e%1.db").arg(i)).toStdString());
        TerminalJob job(TABULIX_REPORT_COMMAND,
                        {"--no-password", "--json", "-r", tree.path().toUtf8()});
        const QByteArray screen = job.readUntil("\"Secret2\"");
        const int status = job.nextStatus();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY2(!screen.contains("Password"), screen);
        QCOMPARE(screen.count("\"code\":\"password-not-checked\""), 2);
        QCOMPARE(screen.count("\"encrypted\":true"), 2);
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_table;
};

QTEST_GUILESS_MAIN(TerminalTest)
#include "tst_terminal.moc"
