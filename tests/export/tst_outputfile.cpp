// Files an export makes: the mode a new file of the user gets, without the process's umask
// changing under other threads; emptied for a writer that begins again; nothing left when
// dropped.
#include <QtTest>

#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "OutputFile.h"

namespace {

// The umask as the kernel reports it, read without setting it.
std::string umaskLine() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:"))
            return line;
    }
    // Also reached when the file cannot be opened. The test rules out an empty answer first,
    // because two empty answers would compare equal and hide a change.
    return {};
}

std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

class OutputFileTest : public QObject {
    Q_OBJECT

private slots:
    void modeFollowsUmaskLeftAlone();
    void restartEmptiesTheFile();
    void droppedLeavesNothing();
};

void OutputFileTest::modeFollowsUmaskLeftAlone() {
    const mode_t before = ::umask(022);
    QTemporaryDir folder;
    const std::string expected = umaskLine();
    QVERIFY(!expected.empty());
    std::atomic<bool> done = false;
    std::atomic<int> changed = 0;
    // Samples the umask while the main thread creates files; a change can be brief, hence the many
    // rounds.
    std::thread watcher([&] {
        while (!done) {
            if (umaskLine() != expected)
                ++changed;
        }
    });
    for (int i = 0; i < 300; ++i) {
        OutputFile file(folder.filePath(QString::number(i)).toStdString());
        file.write("x");
        file.commit();
    }
    // The watcher loops until this is set, so it must come before the join.
    done = true;
    watcher.join();
    ::umask(before);
    // Checked only after the join: a failing QCOMPARE returns at once, and destroying a joinable
    // thread ends the process.
    QCOMPARE(changed.load(), 0);
    struct stat status {};
    QCOMPARE(::stat(folder.filePath("0").toLocal8Bit().constData(), &status), 0);
    // 0666 without the 022 bits gives 0644; the mask drops the file type bits.
    QCOMPARE(status.st_mode & 0777, mode_t{0644});
}

void OutputFileTest::restartEmptiesTheFile() {
    QTemporaryDir folder;
    const std::string path = folder.filePath("out").toStdString();
    OutputFile file(path);
    // Were the file only rewound, the tail would survive as "secondt try, longer than the second".
    file.write("a first try, longer than the second");
    file.restart();
    file.write("second");
    file.commit();
    QCOMPARE(contentOf(path), std::string("second"));
}

void OutputFileTest::droppedLeavesNothing() {
    QTemporaryDir folder;
    {
        // Leaves scope without commit, so the destructor has to clean up.
        OutputFile file(folder.filePath("out").toStdString());
        file.write("partial");
    }
    // Hidden entries count too, so a leftover dot file would also fail this.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
}

QTEST_GUILESS_MAIN(OutputFileTest)
#include "tst_outputfile.moc"
