// tabulix-report --check as users and scripts run it: the plain form, the JSON form, the exit
// status, and the options it does not go with.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "CliRun.h"
#include "DbfBuilder.h"

namespace {

// Runs tabulix-report with --check on small tables and pins its text, its JSON and its exit
// status. initTestCase writes the files the later tests share: a sound table, one with an
// impossible date from table(), and one without its last byte. The tests name them by full path
// or, in exitStatus, by bare name from within their folder, so a change to one of these files
// moves the expectations of several tests. DeepFolders builds a tree too deep to be named by one
// path and therefore works through folder descriptors throughout.
DbfBuilder table() {
    DbfBuilder builder;
    builder.field("NAME", 'C', 10).field("BORN", 'D', 8);
    builder.addRecord("Alice     19991231").addRecord("Bob       20240230");
    return builder;
}

// Folders made one inside the other by descriptor, deeper than any path the system takes, with
// a dBASE III table and its memo file at the bottom; removed the same way.
class DeepFolders {
public:
    DeepFolders(const QString& root, int levels) : m_path(QFile::encodeName(root).toStdString()) {
        // m_fds holds one descriptor for each level, the root first. Each new folder is made and
        // opened relative to the last one, and m_path is put together only for comparison.
        m_fds.push_back(::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A folder that cannot be opened leaves -1 at the back of m_fds. That ends the loop and
        // makes m_made false, so ask made() before relying on the tree.
        for (int i = 0; i < levels && m_fds.back() >= 0; ++i) {
            ::mkdirat(m_fds.back(), Name.c_str(), 0700);
            m_fds.push_back(
                ::openat(m_fds.back(), Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            m_path += "/" + Name;
        }
        DbfBuilder table;
        // The pointer "1" names the memo file's block 1, which starts at byte 512.
        table.version(DbfBuilder::DBase3Memo).field("NOTE", 'M', 10).addRecord("         1");
        QByteArray memo(1024, '\0');
        // The header's next free block, low byte first: block 0 is the header and block 1 the
        // text, so 2 is next.
        memo[0] = 2;
        // Two 0x1A bytes end the memo; the rest of the block stays zero.
        memo.replace(512, 6, "text\x1A\x1A");
        m_made = m_fds.back() >= 0 && write("T.DBF", table.build()) &&
                 write("T.DBT", {memo.begin(), memo.end()});
    }
    // The files go first because a folder must be empty before it can be removed.
    ~DeepFolders() {
        for (const char* file : {"T.DBF", "T.DBT"}) ::unlinkat(m_fds.back(), file, 0);
        // Runs from the deepest folder up to index 1 and removes each one through its parent's
        // descriptor. Index 0 is the root, which belongs to the caller: it is closed but not
        // removed.
        for (std::size_t i = m_fds.size(); i-- > 1;) {
            ::close(m_fds[i]);
            ::unlinkat(m_fds[i - 1], Name.c_str(), AT_REMOVEDIR);
        }
        ::close(m_fds.front());
    }
    // A copy would close the same descriptors and remove the same folders a second time.
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

    bool made() const { return m_made; }
    const std::string& path() const { return m_path; }

private:
    // A short write counts as failure, and the descriptor is closed either way. O_EXCL makes the
    // call fail if the file is already there.
    bool write(const char* name, const std::vector<std::uint8_t>& bytes) {
        const int fd = ::openat(m_fds.back(), name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const auto size = static_cast<ssize_t>(bytes.size());
        const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == size;
        if (fd >= 0)
            ::close(fd);
        return written;
    }

    // 200 bytes stay below the usual limit of 255 for one name, so that only the whole path is too
    // long.
    inline static const std::string Name = std::string(200, 'd');
    std::string m_path;
    std::vector<int> m_fds;
    bool m_made = false;
};

}  // namespace

class TestCheckCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void plainForm();
    void jsonForm();
    void missingEndMarkIsANote();
    void exitStatus_data();
    void exitStatus();
    void refusedWithOtherForms();
    void checksTablesDeeperThanThePathLimit();

private:
    // The folder and the two full paths are filled once by initTestCase, which Qt Test runs before
    // the test functions.
    QTemporaryDir m_folder;
    QString m_sound;
    QString m_damaged;
};

void TestCheckCli::initTestCase() {
    m_sound = m_folder.filePath("sound.dbf");
    // The name holds an escape sequence that would colour a terminal; plainForm checks how it is
    // shown.
    m_damaged = m_folder.filePath("damaged\x1B[31m.dbf");
    DbfBuilder sound;
    sound.field("NAME", 'C', 10).addRecord("Alice");
    sound.writeTo(QFile::encodeName(m_sound).toStdString());
    table().writeTo(QFile::encodeName(m_damaged).toStdString());
    std::vector<std::uint8_t> unended = sound.build();
    unended.pop_back();  // the end mark
    QFile file(m_folder.filePath("unended.dbf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(unended.data()), static_cast<qint64>(unended.size()));
}

void TestCheckCli::plainForm() {
    const Run run = runReport({"--check", m_sound, m_damaged});
    // One table with a problem sets the status of the whole run, though the other is sound.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray());
    // Only the escape character is replaced. What follows it stays as plain text and no longer
    // acts on the terminal.
    const QString damagedShown = m_folder.filePath("damaged\uFFFD[31m.dbf");
    QCOMPARE(QString::fromUtf8(run.out),
             m_sound + ": sound: 1 record read\n" + damagedShown +
                 ": 1 problem: 2 records read\n"
                 "  bad-date (1)\n"
                 "    record 2, column BORN [20240230]: not a date: no such day in that month\n");
}

void TestCheckCli::jsonForm() {
    const Run run = runReport({"--check", "--json", m_damaged});
    QCOMPARE(run.exitCode, 1);
    const QJsonObject line = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(line["fileSize"].toInt(), static_cast<int>(QFileInfo(m_damaged).size()));
    const QJsonObject check = line["check"].toObject();
    QCOMPARE(check["sound"].toBool(), false);
    QCOMPARE(check["recordsRead"].toInt(), 2);
    QCOMPARE(check["recordsStated"].toInt(), 2);
    const QJsonObject problem = check["problems"].toArray().at(0).toObject();
    QCOMPARE(problem["code"].toString(), QString("bad-date"));
    QCOMPARE(problem["examples"].toArray().at(0).toObject()["column"].toString(),
             QString("BORN"));
}

// Layouts only normally end with the mark, and no reader needs it: its absence is told, and the
// table stays sound.
void TestCheckCli::missingEndMarkIsANote() {
    const QString unended = m_folder.filePath("unended.dbf");
    const Run plain = runReport({"--check", unended});
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(QString::fromUtf8(plain.out),
             unended +
                 ": sound: 1 record read\n"
                 "  note: end-mark-missing (1)\n"
                 "    the file ends without the end mark (0x1A) after the last record\n");
    const Run json = runReport({"--check", "--json", unended});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject check = QJsonDocument::fromJson(json.out).object()["check"].toObject();
    QCOMPARE(check["sound"].toBool(), true);
    QCOMPARE(check["problems"].toArray().size(), 0);
    QCOMPARE(check["notes"].toArray().at(0).toObject()["code"].toString(),
             QString("end-mark-missing"));
}

// The names are relative because exitStatus runs the program inside m_folder.
void TestCheckCli::exitStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("sound") << QStringList{"--check", "sound.dbf"} << 0;
    QTest::newRow("sound, JSON") << QStringList{"--check", "--json", "sound.dbf"} << 0;
    QTest::newRow("a table with a problem")
        << QStringList{"--check", "sound.dbf", "damaged\x1B[31m.dbf"} << 1;
    // A table that cannot be read gives 1, the same as a table with a problem; refused options
    // give 2.
    QTest::newRow("a table that cannot be read") << QStringList{"--check", "none.dbf"} << 1;
    QTest::newRow("a table without its end mark") << QStringList{"--check", "unended.dbf"} << 0;
    QTest::newRow("without --check a damaged table is reported")
        << QStringList{"damaged\x1B[31m.dbf"} << 0;
    // The folder holds the damaged table, hence 1.
    QTest::newRow("folders") << QStringList{"--check", "-r", "."} << 1;
}

void TestCheckCli::exitStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QCOMPARE(runReport(arguments, RunSetup().in(m_folder.path())).exitCode, exitCode);
}

void TestCheckCli::refusedWithOtherForms() {
    for (const QString& form : {QString("--sql=sqlite"), QString("--facts")}) {
        const Run run = runReport({"--check", form, m_sound});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("The option --check goes with the plain form or --json"));
    }
}

// -r reports tables deeper than the longest path the system takes; --check reads them and
// their memo files too, by name in their held-open folder.
void TestCheckCli::checksTablesDeeperThanThePathLimit() {
    QTemporaryDir root;
    const DeepFolders tree(root.path(), 24);  // some 4,800 bytes of path
    QVERIFY(tree.made());
    // Makes sure the tree really passes the limit: 24 levels of 201 bytes are 4824, against 4096
    // on Linux. Without this the test could pass on a path that any call would take.
    QVERIFY(tree.path().size() > PATH_MAX);
    const Run run = runReport({"--check", "-r", root.path()});
    QCOMPARE(QString::fromUtf8(run.err), QString());
    // The verdict covers the memo too: a memo file that was not found would show as a problem
    // here.
    QCOMPARE(QString::fromUtf8(run.out),
             QString::fromStdString(tree.path()) + "/T.DBF: sound: 1 record read\n");
    QCOMPARE(run.exitCode, 0);
}

QTEST_GUILESS_MAIN(TestCheckCli)
#include "tst_checkcli.moc"
