// Opening and closing a table by its path: name rules, duplicates, format choice, file faults.
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DbfBuilder.h"
#include "EngineError.h"
#include "FieldNames.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxPassword.h"
#include "Table.h"
#include "TableFile.h"

namespace {
// The explicit length keeps zero bytes inside the data, and the QByteArray constructor copies, so
// the vector may be a temporary returned by a builder.
QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// What a folder holds: each entry's name, size, modification time and bytes.
QStringList snapshot(const QString& folder) {
    QStringList entries;
    // Hidden entries are listed too, so a lock or temporary file whose name starts with a dot
    // would show up. Sorting by name gives two snapshots of an unchanged folder the same order,
    // which lets them be compared as plain lists.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(entry.filePath());
        file.open(QIODevice::ReadOnly);
        // The time carries milliseconds, so even a rewrite with identical bytes is likely to show.
        // Hex turns binary content, zero bytes included, into text that a failed comparison can
        // print.
        entries << entry.fileName() + " " + QString::number(entry.size()) + " " +
                       entry.lastModified().toString(Qt::ISODateWithMs) + " " +
                       QString::fromLatin1(file.readAll().toHex());
    }
    return entries;
}
// Another process holding a lock on a file, from construction until destruction.
class LockHolder {
public:
    // Forks a child that opens the file, tries the lock and reports 'y' or 'n' through one pipe,
    // then sleeps on the other. The constructor waits for that report, so locked() is settled once
    // it returns. A separate process is needed because a process's own POSIX locks do not conflict
    // with each other. The file must exist already, as the child opens it without O_CREAT.
    LockHolder(const std::string& path, int command, short type) {
        int ready[2];
        int release[2];
        // Returning here leaves the members at their defaults: locked() is false and the
        // destructor has nothing to close or wait for.
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only async-signal-safe calls in the child.
            const int fd = ::open(path.c_str(), O_RDWR);
            // Zeroing matters: start 0 and length 0 from SEEK_SET cover the whole file however
            // long it grows, and the open file description commands require l_pid to be 0.
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            // The tests pass the non-waiting lock commands, so a conflict is reported as 'n' at
            // once instead of blocking the child and, with it, the parent.
            const char locked = fd >= 0 && ::fcntl(fd, command, &lock) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &locked, 1);
            // Holds the lock until the parent closes its end (or dies).
            char ignored;
            ::close(release[1]);
            (void)!::read(release[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // Keeping this end open is what keeps the child, and so the lock, alive.
        m_release = release[1];
        char locked = 'n';
        // The parent has closed its own write end by now, so a child that dies early yields end of
        // file here, not an endless wait, and m_locked stays false.
        if (m_child > 0 && ::read(ready[0], &locked, 1) == 1)
            m_locked = locked == 'y';
        ::close(ready[0]);
    }
    // Closing the pipe ends the child's read, the child exits and the kernel drops its lock. The
    // close has to come before waitpid, or both processes would wait for each other. After the
    // wait the lock is gone and no zombie remains.
    ~LockHolder() {
        if (m_release >= 0)
            ::close(m_release);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // False covers a failed pipe, fork, open or lock alike, so tests check it before relying on
    // the lock.
    bool locked() const { return m_locked; }

private:
    // The default equals what fork returns on failure, so the destructor's test for a positive id
    // covers both cases.
    pid_t m_child = -1;
    int m_release = -1;
    bool m_locked = false;
};

}  // namespace

// Engine tests that put real files into a temporary folder, name one with setTableName, open it
// with setActive(true) and look at FieldDefs, Facts or the EngineError thrown. Slots ending in
// _data fill the rows that the slot of the same name fetches and runs once per row, with a fresh
// folder each time where files are needed.
class TableTest : public QObject {
    Q_OBJECT

private slots:
    // The first holder of a name keeps it; a later one gets the lowest free suffix, with case
    // ignored when names are compared and the repeated name's own spelling kept.
    void duplicateNamesGetTheFirstFreeNumber_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("delivered");
        QTest::newRow("three") << QStringList{"CODE", "CODE", "CODE"}
                               << QStringList{"CODE", "CODE_1", "CODE_2"};
        QTest::newRow("case") << QStringList{"Code", "CODE"} << QStringList{"Code", "CODE_1"};
        // The third name cannot become A_1, because a_1 already stands there in another case, so
        // it moves on to A_2.
        QTest::newRow("taken suffix")
            << QStringList{"A", "a_1", "A"} << QStringList{"A", "a_1", "A_2"};
        QTest::newRow("unique") << QStringList{"A", "B"} << QStringList{"A", "B"};
        // The second name becomes a_1. The fourth finds _1 and _2 taken, the latter by the stored
        // A_2, and gets a_3; the fifth gets a_4.
        QTest::newRow("taken suffix between repeats")
            << QStringList{"a", "a", "A_2", "a", "a"}
            << QStringList{"a", "a_1", "A_2", "a_3", "a_4"};
        // A name handed out counts as taken too: the stored a_1 collides with the a_1 just given
        // to the second column and becomes a_1_1. The last A then skips _1 and becomes A_2.
        QTest::newRow("a delivered name repeated")
            << QStringList{"a", "a", "a_1", "A"} << QStringList{"a", "a_1", "a_1_1", "A_2"};
    }
    void duplicateNamesGetTheFirstFreeNumber() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, delivered);
        std::vector<TFieldDef> fields;
        // Type and size are the same for all fields, so the names alone can make a difference.
        for (const QString& name : names) fields.push_back({name.toStdString(), ftString, 1, 0});
        renameDuplicateFields(fields);
        QStringList got;
        for (const TFieldDef& field : fields) got << QString::fromStdString(field.Name);
        QCOMPARE(got, delivered);
    }

    // The extension picks the format, in any case.
    void opensByExtensionInAnyCase_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("fields");
        // The two names differ only in case, so this table also shows that the renaming takes
        // place during a real open.
        const QByteArray dbf = bytesOf(DbfBuilder()
                                           .field("CODE", 'C', 4)
                                           .field("code", 'N', 12, 2)
                                           .addRecord("ABCD        1.00")
                                           .build());
        // Each entry reads name, type, Size, Precision. For the numeric column of width 12 with 2
        // decimals, Size holds the decimals and Precision the width, hence "2 12".
        const QStringList dbfFields{"CODE ftString 4 0", "code_1 ftBCD 2 12"};
        const QByteArray paradox = bytesOf(ParadoxBuilder()
                                               .field(ParadoxBuilder::Alpha, 30, "Company")
                                               .field(ParadoxBuilder::Number, 8, "Amount")
                                               .build());
        const QStringList paradoxFields{"Company ftString 30 0", "Amount ftFloat 0 0"};
        QTest::newRow("DBF") << "ORDERS.DBF" << dbf << dbfFields;
        QTest::newRow("Dbf") << "Orders.Dbf" << dbf << dbfFields;
        QTest::newRow("dbf") << "orders.dbf" << dbf << dbfFields;
        QTest::newRow("DB") << "ORDERS.DB" << paradox << paradoxFields;
        QTest::newRow("Db") << "Orders.Db" << paradox << paradoxFields;
        QTest::newRow("db") << "orders.db" << paradox << paradoxFields;
    }
    // The bytes match the format the extension stands for, so picking the wrong reader could not
    // deliver the expected fields.
    void opensByExtensionInAnyCase() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, fields);
        QTemporaryDir dir;
        QFile file(dir.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes QFile's buffer; without it the table could read a file that is still
        // partly in memory.
        file.close();
        TTable table;
        table.setTableName(QFile::encodeName(file.fileName()).toStdString());
        table.setActive(true);
        QStringList got;
        // The call taking two strings fills %1 and %2 in a single pass, so a percent sign in a
        // column name is not taken for a place marker. The numbers follow in %3 and %4.
        for (const TFieldDef& field : table.FieldDefs())
            got << QStringLiteral("%1 %2 %3 %4")
                       .arg(QString::fromStdString(field.Name),
                            QString::fromUtf8(fieldTypeName(field.DataType)))
                       .arg(field.Size)
                       .arg(field.Precision);
        QCOMPARE(got, fields);
    }

    // Faults found before any header byte is looked at; the message names the fault, then the path.
    void fileFaultsFailWithAClearMessage_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fault");
        QTest::newRow("missing") << "missing.dbf"
                                 << "does not exist";
        QTest::newRow("folder") << "folder.dbf"
                                << "is a folder";
        // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so
        // the fault has to be found without such an open.
        QTest::newRow("fifo") << "pipe.db"
                              << "not a regular file";
        // The link itself exists but its target does not, so the result must be the same as for a
        // missing file.
        QTest::newRow("dangling link") << "dangling.dbf"
                                       << "does not exist";
        // The link points to itself, so resolving the path cannot end at a file.
        QTest::newRow("link loop") << "loop.dbf"
                                   << "symbolic links";
        // Neither this file nor "orders" is created below, so these rows also fix the order of
        // checks: the name's ending is judged before the file's existence.
        QTest::newRow("other extension") << "orders.txt"
                                         << "This is not a table file: a table's name ends in .dbf";
        QTest::newRow("no extension") << "orders"
                                      << "This is not a table file: a table's name ends in .dbf";
    }
    void fileFaultsFailWithAClearMessage() {
        QFETCH(QString, name);
        QFETCH(QString, fault);
        QTemporaryDir folder;
        const QByteArray base = folder.path().toLocal8Bit();
        QVERIFY(::mkdir(base + "/folder.dbf", 0755) == 0);
        QVERIFY(::mkfifo(base + "/pipe.db", 0644) == 0);
        QVERIFY(::symlink(base + "/nowhere.dbf", base + "/dangling.dbf") == 0);
        QVERIFY(::symlink(base + "/loop.dbf", base + "/loop.dbf") == 0);

        TTable table;
        const std::string path = (folder.path() + "/" + name).toStdString();
        table.setTableName(path);
        // QFAIL returns from the slot, so an open that succeeds by mistake does not run on into
        // the checks after the catch.
        try {
            table.setActive(true);
            QFAIL("opened");
        } catch (const EngineError& error) {
            QVERIFY2(QString::fromStdString(error.fault()).contains(fault), error.what());
            // The row's fragment is matched loosely, but the layout is exact: the fault, a line
            // feed, then the path as it was given.
            QCOMPARE(std::string(error.what()), error.fault() + "\n" + path);
        }
        // A failed open must leave the table closed and without fields from a half-done attempt.
        QVERIFY(!table.Active());
        QVERIFY(table.FieldDefs().empty());
    }

    // Another program's write lock, of either kind, means the table is in use; a read lock
    // does not.
    void tableLockedByAnotherProgram_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("lockType");
        QTest::addColumn<bool>("inUse");
        // Locks of this kind belong to the open file description and not to the process, yet they
        // conflict with POSIX locks held elsewhere, so both kinds must be noticed.
        QTest::newRow("open file description write lock") << F_OFD_SETLK << F_WRLCK << true;
        QTest::newRow("POSIX write lock") << F_SETLK << F_WRLCK << true;
        QTest::newRow("POSIX read lock") << F_SETLK << F_RDLCK << false;
    }
    void tableLockedByAnotherProgram() {
        QFETCH(int, command);
        QFETCH(int, lockType);
        QFETCH(bool, inUse);
        QTemporaryDir folder;
        const std::string path = (folder.path() + "/locked.dbf").toStdString();
        DbfBuilder().field("NAME", 'C', 10).writeTo(path);
        // Declared before the table, the holder is destroyed after it, so the lock lasts through
        // the whole attempt to open.
        const LockHolder holder(path, command, static_cast<short>(lockType));
        QVERIFY(holder.locked());

        TTable table;
        table.setTableName(path);
        // A read lock is shared, so other readers may come in. The open must succeed and deliver
        // the one column.
        if (!inUse) {
            table.setActive(true);
            QCOMPARE(table.FieldDefs().size(), std::size_t(1));
            return;
        }
        try {
            table.setActive(true);
            QFAIL("opened a table another program holds a write lock on");
        } catch (const EngineError& error) {
            QCOMPARE(error.fault(), std::string("The table is in use by another program"));
        }
        QVERIFY(!table.Active());
    }

    // Within a folder held open, the table and the files beside it are opened by name relative
    // to it; the path given names them in facts and messages only.
    void opensRelativeToAnOpenFolder() {
        QTemporaryDir folder;
        const std::string base = folder.path().toStdString();
        // The name's bytes are Cyrillic letters in code page 1251. They come out right below only
        // if T.cpg is found and used.
        DbfBuilder().field("\xC8\xCC\xDF", 'C', 5).field("M", 'M', 10).writeTo(base + "/T.DBF");
        std::ofstream(base + "/T.cpg") << "1251";
        // The lower-case name beside T.DBF checks that companions are matched without regard to
        // case.
        std::ofstream(base + "/t.fpt") << "";
        DbfBuilder().field("A", 'C', 5).headerLength(9000).writeTo(base + "/B.DBF");
        const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // The listing is taken after the fixtures are written, so it includes them. Both tables
        // get a pointer to this object, which therefore has to outlive their use of it.
        const TableFolder opened{fd, listFolder(base)};
        // This folder does not exist, so a successful open proves that the files were reached
        // through the descriptor and not through the path.
        const std::string shown = "/no/such/folder";

        TTable table;
        table.setFolder(&opened);
        table.setTableName(shown + "/T.DBF");
        table.setActive(true);
        QCOMPARE(table.FieldDefs().front().Name, std::string("\u0418\u041C\u042F"));
        const TableFacts& facts = table.Facts();
        QCOMPARE(facts.path, shown + "/T.DBF");
        QCOMPARE(facts.codePage.source, CodePageSource::Cpg);
        QCOMPARE(facts.family, std::string("FoxPro"));  // t.fpt stands beside it
        QVERIFY(facts.files.memo && facts.files.memo->found);

        TTable broken;
        broken.setFolder(&opened);
        broken.setTableName(shown + "/B.DBF");
        try {
            broken.setActive(true);
            QFAIL("a damaged table opened");
        } catch (const EngineError& error) {
            QCOMPARE(error.tablePath(), shown + "/B.DBF");
            // The header claims 9000 bytes in a far shorter file. The number is shown with a
            // thousands separator, and the error still names the path that was given.
            QVERIFY(std::string(error.what()).find("says it is 9,000 bytes long") !=
                    std::string::npos);
        }
        ::close(fd);
    }

    void nameCannotChangeWhileOpenAndEachOpenReadsAfresh() {
        QTemporaryDir folder;
        const std::string path = (folder.path() + "/t.dbf").toStdString();
        DbfBuilder().field("FIRST", 'C', 5).writeTo(path);
        TTable table;
        table.setTableName(path);
        table.setActive(true);
        QCOMPARE(table.FieldDefs().size(), std::size_t(1));
        // The refused change must leave the old name in place, as the next check shows.
        QVERIFY_THROWS_EXCEPTION(EngineError, table.setTableName("/elsewhere.dbf"));
        QCOMPARE(table.TableName(), path);
        table.setActive(false);

        // The same path now holds a different table, so the two fields found after reopening
        // cannot be left over from the first open.
        std::filesystem::remove(path);
        DbfBuilder().field("ONE", 'C', 5).field("TWO", 'D', 8).writeTo(path);
        table.setActive(true);
        QCOMPARE(table.FieldDefs().size(), std::size_t(2));
        QCOMPARE(table.FieldDefs()[1].Name, std::string("TWO"));
    }

    // Opening leaves every file as it was and adds none (no lock or temporary files), also in
    // a folder that cannot be written to.
    void openingWritesNothing_data() {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("writable folder") << false;
        QTest::newRow("read-only folder") << true;
    }
    void openingWritesNothing() {
        QFETCH(bool, readOnlyFolder);
        QTemporaryDir folder;
        const std::string base = folder.path().toStdString();
        DbfBuilder().field("NAME", 'C', 10).addRecord("x").writeTo(base + "/plain.dbf");
        DbfBuilder()
            .version(DbfBuilder::FoxPro2Memo)
            .field("M", 'M', 10)
            .writeTo(base + "/fox.dbf");
        // Something for the memo lookup to find beside fox.dbf; its bytes are those of a built
        // table, not of a memo file.
        DbfBuilder().writeTo(base + "/fox.fpt");
        // Opening this table fails, and the failing path must leave the folder untouched as well.
        DbfBuilder().field("A", 'C', 5).headerLength(9000).writeTo(base + "/broken.dbf");
        ParadoxBuilder().field(ParadoxBuilder::Alpha, 10, "Name").writeTo(base + "/plain.db");
        ParadoxBuilder()
            .passwordChecksum(paradoxPasswordChecksum("pw"))
            .field(ParadoxBuilder::Alpha, 10, "Name")
            .writeTo(base + "/secret.db");
        if (readOnlyFolder) {
            for (const auto& entry : std::filesystem::directory_iterator(base))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_read);
            // The execute bit stays because files in a folder cannot be opened without it; only
            // creating, renaming and removing entries are ruled out.
            std::filesystem::permissions(
                base, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        }
        const QStringList before = snapshot(folder.path());

        for (const char* name : {"plain.dbf", "fox.dbf", "broken.dbf", "plain.db", "secret.db"}) {
            TTable table;
            // The first question is answered with "pw", a repeated one with nothing, so the prompt
            // cannot keep offering the same password.
            table.setPasswordPrompt([](const std::string&, bool retry) {
                return retry ? std::nullopt : std::optional<std::string>("pw");
            });
            table.setTableName(base + "/" + name);
            // An engine error is let pass, as this test judges what is left in the folder and not
            // whether the table opened.
            try {
                table.setActive(true);
                table.setActive(false);
            } catch (const EngineError&) {
            }
        }

        QCOMPARE(snapshot(folder.path()), before);
        // Write permission has to come back before QTemporaryDir goes out of scope, or it could
        // not remove the files.
        std::filesystem::permissions(base, std::filesystem::perms::owner_all);
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TableTest)
#include "tst_table.moc"
