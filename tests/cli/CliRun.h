// Runs tabulix-report as a script would: in its own session (no terminal to ask on), with the
// streams, user and input a test sets up.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

struct RunSetup {
    QString folder;
    QByteArray input;    // standard input; empty: /dev/null
    QString outputFile;  // standard output goes there when set
    bool closeOutput = false;
    bool mergeStreams = false;  // standard error into the same pipe as standard output
    bool unprivileged = false;  // as nobody when the tests run as root
    bool noThreads = false;     // no second thread or process can be started

    RunSetup& in(const QString& path) {
        folder = path;
        return *this;
    }
    RunSetup& withInput(const QByteArray& bytes) {
        input = bytes;
        return *this;
    }
    RunSetup& outputTo(const QString& path) {
        outputFile = path;
        return *this;
    }
    RunSetup& withOutputClosed(bool closed) {
        closeOutput = closed;
        return *this;
    }
    RunSetup& withStreamsMerged() {
        mergeStreams = true;
        return *this;
    }
    // Only as nobody: root is not held to the limit on processes that this sets.
    RunSetup& withoutThreads() {
        noThreads = true;
        return *this;
    }
    RunSetup& asNobody() {
        unprivileged = true;
        return *this;
    }
};

// Root reads every folder; such a test runs the program as nobody.
inline constexpr uid_t NobodyId = 65534;

// The program as nobody can start it: a build tree under /root is closed to nobody, so a copy
// (it needs no library beside the C library) goes into a temporary folder anyone may enter.
inline QString programForNobody() {
    static QTemporaryDir folder;
    static const QString copy = [] {
        const QString path = folder.filePath(QStringLiteral("tabulix-report"));
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther);
        return QFile::copy(QStringLiteral(TABULIX_REPORT_COMMAND), path) ? path : QString();
    }();
    return copy;
}

// Whether a test can stand for a user who may not read a folder: not root, or root able to run
// the program as nobody.
inline bool canRunUnprivileged() {
    if (::getuid() != 0)
        return true;
    const QByteArray program = QFile::encodeName(programForNobody());
    if (program.isEmpty())
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 &&
                        ::setuid(NobodyId) == 0 && ::access(program.constData(), X_OK) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

inline Run runReport(const QStringList& arguments, const RunSetup& setup = {}) {
    QProcess process;
    process.setWorkingDirectory(setup.folder);
    if (setup.input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    if (!setup.outputFile.isEmpty())
        process.setStandardOutputFile(setup.outputFile);
    if (setup.mergeStreams)
        process.setProcessChannelMode(QProcess::MergedChannels);
    if (setup.noThreads) {
        // The leak checker of a sanitizer build needs a thread of its own at exit.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        process.setProcessEnvironment(environment);
    }
    const bool closeOutput = setup.closeOutput;
    const bool dropRoot = setup.unprivileged && ::getuid() == 0;
    const bool noThreads = setup.noThreads;
    process.setChildProcessModifier([closeOutput, dropRoot, noThreads] {
        ::setsid();
        if (closeOutput)
            ::close(STDOUT_FILENO);
        if (dropRoot &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0))
            ::_exit(126);
        const rlimit oneProcess{1, 1};
        if (noThreads && ::setrlimit(RLIMIT_NPROC, &oneProcess) != 0)
            ::_exit(126);
    });
    process.start(dropRoot ? programForNobody() : QStringLiteral(TABULIX_REPORT_COMMAND),
                  arguments);
    if (!setup.input.isEmpty()) {
        process.write(setup.input);
        process.closeWriteChannel();
    }
    process.waitForFinished(20000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(),
            setup.mergeStreams ? QByteArray() : process.readAllStandardError()};
}
