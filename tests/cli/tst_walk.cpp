// tabulix-report --recursive over a folder tree: which tables, in which order, what fails.
#include <QtTest>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <filesystem>
#include <fstream>

#include "CliRun.h"
#include "DbfBuilder.h"
#include "FactsJson.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxPassword.h"
#include "ReadableText.h"

namespace {

constexpr char Password[] = "pw";
constexpr char CannotLockAFolder[] =
    "root cannot run the program as nobody, so no folder is unreadable; run the tests as "
    "another user to cover this";

// The tree the tests walk, under a root that anyone may read, so that nobody can walk it too:
//   A.DBF  b.Db  b.MB  b.PX  caf\xE9.dbf  .hidden.dbf  notes.txt
//   .private/t.dbf   locked/t.dbf (no access)   loop -> .   x.dbf/inner.dbf
//   sub/damaged.dbf  sub/d\xFFeep/c.DBF  sub/enc.db (password "pw")  sub/link.dbf -> ../A.DBF
class Tree {
public:
    Tree() {
        const std::string folder = m_folder.path().toStdString();
        m_root = folder + "/tree";
        const std::string& r = m_root;
        for (const char* name : {"", "/.private", "/locked", "/x.dbf", "/sub",
                                 "/sub/d\xFF"
                                 "eep"})
            std::filesystem::create_directory(r + name);
        std::filesystem::create_directory(folder + "/aside");
        DbfBuilder().field("ID", 'N', 5).writeTo(r + "/A.DBF");
        ParadoxBuilder().field(ParadoxBuilder::Alpha, 10, "Name").writeTo(r + "/b.Db");
        DbfBuilder().languageDriver(0x57).field("CAF\xC9", 'C', 4).writeTo(r + "/caf\xE9.dbf");
        DbfBuilder().field("H", 'L', 1).writeTo(r + "/.hidden.dbf");
        DbfBuilder().field("H", 'L', 1).writeTo(r + "/.private/t.dbf");
        DbfBuilder().field("L", 'L', 1).writeTo(r + "/locked/t.dbf");
        DbfBuilder().field("IN", 'D', 8).writeTo(r + "/x.dbf/inner.dbf");
        DbfBuilder()
            .field("C", 'C', 3)
            .writeTo(r +
                     "/sub/d\xFF"
                     "eep/c.DBF");
        DbfBuilder().field("D", 'C', 3).headerLength(4000).writeTo(r + "/sub/damaged.dbf");
        ParadoxBuilder()
            .field(ParadoxBuilder::Long, 4, "Key")
            .passwordChecksum(paradoxPasswordChecksum(Password))
            .writeTo(r + "/sub/enc.db");
        for (const char* other : {"/notes.txt", "/b.PX", "/b.MB"})
            std::ofstream(r + other) << "not a table";
        std::filesystem::create_directory_symlink(".", r + "/loop");
        std::filesystem::create_symlink("../A.DBF", r + "/sub/link.dbf");
        std::ofstream(folder + "/password") << Password << "\n";
        std::filesystem::permissions(folder, std::filesystem::perms::all);
        ::chmod((r + "/locked").c_str(), 0);
    }
    // QTemporaryDir cannot remove what it cannot name: names that are not UTF-8.
    ~Tree() {
        ::chmod((m_root + "/locked").c_str(), 0700);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    QString root() const { return QString::fromStdString(m_root); }
    QString passwordFile() const { return m_folder.filePath("password"); }

    // What the program prints on its own for each table, given one by one. A name that is not
    // UTF-8 cannot be passed through QProcess: its table is given by a link beside the tree,
    // and the report's first line put back as the walk shows it.
    Run single(const std::vector<std::string>& tables, const QStringList& options = {}) const {
        Run all{0, {}, {}};
        for (const std::string& table : tables) {
            const std::string path = m_root + table;
            QString given = QString::fromStdString(path);
            if (!isValidUtf8(path)) {
                const std::string link =
                    m_folder.path().toStdString() + "/aside/" +
                    readableText(std::filesystem::path(path).filename().string());
                std::filesystem::remove(link);
                std::filesystem::create_hard_link(path, link);
                given = QString::fromStdString(link);
            }
            Run run = runReport(options + QStringList{given});
            run.out.replace(given.toUtf8(), QByteArray::fromStdString(readableText(path)));
            // JSON keeps such a path's bytes beside it.
            if (!isValidUtf8(path))
                run.out.replace(
                    "\"pathBytes\":null",
                    "\"pathBytes\":\"" + QByteArray::fromStdString(path).toBase64() + "\"");
            all.exitCode = std::max(all.exitCode, run.exitCode);
            all.out += run.out;
            all.err += run.err;
        }
        return all;
    }

private:
    QTemporaryDir m_folder;
    std::string m_root;
};

// A chain of folders under root, each opened relative to the one above it, with a table at the
// top and a FoxPro table, its memo and its code page file at the bottom. Made and removed by
// descriptor: no path to the bottom is short enough for the system to take.
class DeepTree {
public:
    DeepTree(const std::string& root, int levels, const std::string& name) : m_root(root) {
        std::filesystem::create_directory(root);
        DbfBuilder().field("TOP", 'C', 3).writeTo(root + "/TOP.DBF");
        m_path = root;
        m_fds.push_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int i = 0; i < levels && m_fds.back() >= 0; ++i) {
            ::mkdirat(m_fds.back(), name.c_str(), 0700);
            m_fds.push_back(::openat(m_fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            m_path += "/" + name;
            m_name = name;
        }
        m_made = m_fds.back() >= 0 &&
                 write("T.DBF", DbfBuilder().field("\xC8\xCC\xDF", 'C', 5).field("M", 'M', 10).build()) &&
                 write("t.fpt", {}) && write("T.cpg", {'1', '2', '5', '1'});
    }
    ~DeepTree() {
        for (const char* file : {"T.DBF", "t.fpt", "T.cpg"}) ::unlinkat(m_fds.back(), file, 0);
        for (std::size_t i = m_fds.size(); i-- > 1;) {
            ::close(m_fds[i]);
            ::unlinkat(m_fds[i - 1], m_name.c_str(), AT_REMOVEDIR);
        }
        ::close(m_fds.front());
        std::filesystem::remove_all(m_root);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    bool made() const { return m_made; }
    const std::string& path() const { return m_path; }

private:
    bool write(const char* file, const std::vector<std::uint8_t>& bytes) {
        const int fd = ::openat(m_fds.back(), file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool written =
            fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0)
            ::close(fd);
        return written;
    }

    std::string m_root;
    std::string m_path;
    std::string m_name;
    std::vector<int> m_fds;
    bool m_made = false;
};

}  // namespace

class WalkTest : public QObject {
    Q_OBJECT

private slots:
    // Byte order of names, upper case first, a subfolder at its name's place; the folder named
    // like a table walked, not opened; hidden entries, other files and the link to a folder
    // left out, a link to a table kept; each failure reported, in JSON as an error object on
    // the same stream, and the walk goes on. Every output form walks the same way: the whole
    // output is what the tables give one by one, with the folders' failures at their place.
    void walksTheTreeInByteOrder_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("default") << QStringList{"-r"};
        QTest::newRow("password file") << QStringList{"--recursive", "--password-file", "PW"};
        QTest::newRow("follow") << QStringList{"-r", "--follow"};
        QTest::newRow("json") << QStringList{"-r", "--json"};
        QTest::newRow("json, follow") << QStringList{"-r", "--follow", "--json"};
        QTest::newRow("sql") << QStringList{"-r", "--sql=sqlite"};
        QTest::newRow("facts") << QStringList{"-r", "--facts"};
    }
    void walksTheTreeInByteOrder() {
        QFETCH(QStringList, options);
        if (!canRunUnprivileged())
            QSKIP(CannotLockAFolder);
        const Tree tree;
        options.replaceInStrings("PW", tree.passwordFile());
        const bool json = options.contains("--json");
        QList<std::pair<QByteArray, QByteArray>> folderFailures = {
            {"/locked", "The folder cannot be read: Permission denied"}};
        if (options.contains("--follow"))
            folderFailures.append(std::pair<QByteArray, QByteArray>{
                "/loop", "This symbolic link leads back to a folder above it: a loop"});
        QByteArray err;
        QByteArray jsonErrors;
        for (const auto& [folder, fault] : folderFailures) {
            const QByteArray path = tree.root().toUtf8() + folder;
            err += "tabulix-report: " + path + ": " + fault + ".\n";
            if (json)
                jsonErrors += errorJson(path.toStdString(), (fault + ".").toStdString()) + "\n";
        }

        const Run run = runReport(options + QStringList{tree.root()}, RunSetup().asNobody());
        QCOMPARE(run.exitCode, 1);
        const QStringList tableOptions = options.mid(1).filter(QRegularExpression("^(?!--follow)"));
        const Run above = tree.single({"/A.DBF", "/b.Db", "/caf\xE9.dbf"}, tableOptions);
        const Run below = tree.single({"/sub/damaged.dbf",
                                       "/sub/d\xFF"
                                       "eep/c.DBF",
                                       "/sub/enc.db", "/sub/link.dbf", "/x.dbf/inner.dbf"},
                                      tableOptions);
        QCOMPARE(run.out, above.out + jsonErrors + below.out);
        QCOMPARE(run.err, err + below.err);
        QCOMPARE(run.out.count("The fields of table ") + run.out.count("CREATE TABLE") +
                     run.out.count("\"fields\""),
                 options.contains(tree.passwordFile()) ? 7 : 6);
    }

    // At the end, on standard error after the failures: what was found, reported and failed,
    // encrypted tables counted whether reported or not, the reported ones by version. b.Db has
    // a warning: its b.PX is no index.
    void summaryCountsTheRun_data() {
        QTest::addColumn<QStringList>("options");  // --password-file takes the tree's
        QTest::addColumn<QByteArray>("summary");
        QTest::newRow("encrypted table failed")
            << QStringList{}
            << QByteArray(
                   "Tables found: 8\nReported: 6\nFailed: 2\nWith warnings: 1\n"
                   "Encrypted: 1\nFolders not read: 1\nReported by format and version:\n"
                   "  Paradox 7: 1\n  dBASE III: 5\n");
        QTest::newRow("encrypted table reported")
            << QStringList{"--password-file"}
            << QByteArray(
                   "Tables found: 8\nReported: 7\nFailed: 1\nWith warnings: 1\n"
                   "Encrypted: 1\nFolders not read: 1\nReported by format and version:\n"
                   "  Paradox 7: 2\n  dBASE III: 5\n");
        QTest::newRow("encrypted table reported from its header")
            << QStringList{"--no-password"}
            << QByteArray(
                   "Tables found: 8\nReported: 7\nFailed: 1\nWith warnings: 2\n"
                   "Encrypted: 1\nFolders not read: 1\nReported by format and version:\n"
                   "  Paradox 7: 2\n  dBASE III: 5\n");
        // The same counts whether the check fails for want of the password asked for or not.
        for (const QString& password : {QString("--no-password"), QString()})
            QTest::newRow(qPrintable("encrypted table checked, " +
                                     (password.isEmpty() ? "password asked" : password)))
                << (QStringList{"--check"}
                    << (password.isEmpty() ? QStringList{} : QStringList{password}))
                << QByteArray(
                       "Tables found: 8\nReported: 6\nFailed: 2\nWith warnings: 1\n"
                       "Encrypted: 1\nFolders not read: 1\nReported by format and version:\n"
                       "  Paradox 7: 1\n  dBASE III: 5\nWith problems: 0\n");
    }
    void summaryCountsTheRun() {
        QFETCH(QStringList, options);
        if (!canRunUnprivileged())
            QSKIP(CannotLockAFolder);
        QFETCH(QByteArray, summary);
        const Tree tree;
        QStringList arguments = {"-r", "--json", "--summary", tree.root()};
        for (const QString& option : options) arguments << option;
        if (options.contains("--password-file"))
            arguments << tree.passwordFile();
        const Run run = runReport(arguments, RunSetup().asNobody());
        QCOMPARE(run.exitCode, 1);
        // The summary comes last, after the messages.
        QVERIFY2(run.err.endsWith(summary) && run.err.size() > summary.size(), run.err);
        QCOMPARE(run.out.count('\n'), 9);  // every table and the folder, summary not among them
    }

    // Tables are reported in batches, on two threads where there are two cores: more tables
    // than a batch holds, a failure and a subfolder among them still come out in byte order,
    // each message where its table stands.
    void manyTablesKeepTheirOrder() {
        QTemporaryDir folder;
        const std::string root = folder.path().toStdString();
        std::filesystem::create_directory(root + "/t100");
        DbfBuilder().field("IN", 'D', 8).writeTo(root + "/t100/inner.dbf");
        QList<QByteArray> expected;
        for (int i = 0; i < 150; ++i) {
            const std::string name = QString::asprintf("t%03d.dbf", i).toStdString();
            if (i == 100)
                expected << "The fields of table " + QByteArray::fromStdString(root) +
                                "/t100/inner.dbf are :";
            if (i == 64) {
                DbfBuilder().field("D", 'C', 3).headerLength(4000).writeTo(root + "/" + name);
                expected << "tabulix-report: " + QByteArray::fromStdString(root + "/" + name) +
                                ": The table's header says it is 4,000 bytes long, but the file "
                                "holds only 66 bytes.";
                continue;
            }
            DbfBuilder().field("F", 'N', i % 20 + 1).writeTo(root + "/" + name);
            expected << "The fields of table " + QByteArray::fromStdString(root + "/" + name) +
                            " are :";
        }
        const Run run = runReport({"-r", folder.path()}, RunSetup().withStreamsMerged());
        QCOMPARE(run.exitCode, 1);
        QList<QByteArray> seen;
        for (const QByteArray& line : run.out.split('\n')) {
            if (line.startsWith("The fields of table ") || line.startsWith("tabulix-report: "))
                seen << line;
        }
        QCOMPARE(seen, expected);
    }

    // Where no second thread can be started (a limit on processes), one thread does it all.
    void walksWithoutASecondThread() {
        if (!canRunUnprivileged())
            QSKIP(
                "root cannot run the program as nobody, and root is not held to a limit on "
                "processes; run the tests as another user to cover this");
        QTemporaryDir folder;
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther);
        for (int i = 0; i < 10; ++i)
            DbfBuilder()
                .field("ID", 'N', 5)
                .writeTo(folder.filePath(QString("t%1.dbf").arg(i)).toStdString());
        const Run run = runReport({"-r", folder.path()}, RunSetup().asNobody().withoutThreads());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.count("The fields of table "), 10);
    }

    // A tree deeper than the longest path the system takes is walked: each folder is opened
    // relative to the one above it, each table and the files beside it relative to its folder.
    void walksATreeDeeperThanThePathLimit() {
        QTemporaryDir folder;
        const std::string root = folder.path().toStdString() + "/deep";
        const DeepTree tree(root, 24, std::string(200, 'd'));  // some 4,800 bytes of path
        QVERIFY(tree.made());
        const std::string deepest = tree.path();
        QVERIFY(deepest.size() > PATH_MAX);

        const Run run = runReport({"-r", "--json", QString::fromStdString(root)});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        // Each folder's tables come before its subfolders.
        QVERIFY(lines[0].contains("\"path\":\"" + QByteArray::fromStdString(root + "/TOP.DBF")));
        const QByteArray bottom = lines[1];
        QVERIFY(bottom.contains("\"path\":\"" + QByteArray::fromStdString(deepest + "/T.DBF")));
        QVERIFY(bottom.contains("\"source\":\"cpg\""));             // T.cpg read beside it
        QVERIFY(bottom.contains("\"name\":\"\u0418\u041C\u042F\""));  // in its code page
        QVERIFY(bottom.contains("\"family\":\"FoxPro\""));          // t.fpt found beside it
    }

    // A table named among the folders is reported; a missing folder fails and the rest goes on.
    void operandsThatAreNotFolders() {
        const Tree tree;
        const Run run = runReport(
            {"-r", tree.root() + "/x.dbf/", tree.root() + "/none", tree.root() + "/b.Db"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, tree.single({"/x.dbf/inner.dbf", "/b.Db"}).out);
        QCOMPARE(run.err, "tabulix-report: " + tree.root().toUtf8() +
                              "/none: The folder cannot be read: No such file or directory.\n");
    }
};

QTEST_GUILESS_MAIN(WalkTest)
#include "tst_walk.moc"
