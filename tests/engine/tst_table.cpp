// Opening and closing a table by its path: name rules, duplicates, format choice, file faults.
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DbfBuilder.h"
#include "EngineError.h"
#include "FieldNames.h"
#include "ParadoxBuilder.h"
#include "ParadoxPassword.h"
#include "Table.h"

namespace {
// What a folder holds: each entry's name, size, modification time and bytes.
QStringList snapshot(const QString& folder) {
    QStringList entries;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                    QDir::Name)) {
        QFile file(entry.filePath());
        file.open(QIODevice::ReadOnly);
        entries << entry.fileName() + " " + QString::number(entry.size()) + " " +
                       entry.lastModified().toString(Qt::ISODateWithMs) + " " +
                       QString::fromLatin1(file.readAll().toHex());
    }
    return entries;
}
}  // namespace

class TableTest : public QObject {
    Q_OBJECT

private slots:
    void duplicateNamesGetTheFirstFreeNumber_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("delivered");
        QTest::newRow("three") << QStringList{"CODE", "CODE", "CODE"}
                               << QStringList{"CODE", "CODE_1", "CODE_2"};
        QTest::newRow("case") << QStringList{"Code", "CODE"} << QStringList{"Code", "CODE_1"};
        QTest::newRow("taken suffix") << QStringList{"A", "a_1", "A"}
                                      << QStringList{"A", "a_1", "A_2"};
        QTest::newRow("unique") << QStringList{"A", "B"} << QStringList{"A", "B"};
    }
    void duplicateNamesGetTheFirstFreeNumber() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, delivered);
        std::vector<TFieldDef> fields;
        for (const QString& name : names)
            fields.push_back({name.toStdString(), ftString, 1, 0});
        renameDuplicateFields(fields);
        QStringList got;
        for (const TFieldDef& field : fields)
            got << QString::fromStdString(field.Name);
        QCOMPARE(got, delivered);
    }

    // Faults found before any header byte is looked at; the message names the fault, then the path.
    void fileFaultsFailWithAClearMessage_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fault");
        QTest::newRow("missing") << "missing.dbf" << "does not exist";
        QTest::newRow("folder") << "folder.dbf" << "is a folder";
        QTest::newRow("fifo") << "pipe.db" << "not a regular file";
        QTest::newRow("dangling link") << "dangling.dbf" << "does not exist";
        QTest::newRow("link loop") << "loop.dbf" << "symbolic links";
        QTest::newRow("other extension") << "orders.txt" << "must end in .dbf or .db";
        QTest::newRow("no extension") << "orders" << "must end in .dbf or .db";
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
        try {
            table.setActive(true);
            QFAIL("opened");
        } catch (const EngineError& error) {
            QVERIFY2(QString::fromStdString(error.fault()).contains(fault), error.what());
            QCOMPARE(std::string(error.what()), error.fault() + "\n" + path);
        }
        QVERIFY(!table.Active());
        QVERIFY(table.FieldDefs().empty());
    }

    // Another open file description holding a write lock stands for another program.
    void tableLockedForWritingIsInUse() {
        QTemporaryDir folder;
        const QByteArray path = folder.path().toLocal8Bit() + "/locked.dbf";
        const int holder = ::open(path, O_RDWR | O_CREAT, 0644);
        QVERIFY(holder >= 0);
        QVERIFY(::write(holder, "x", 1) == 1);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        QVERIFY(::fcntl(holder, F_OFD_SETLK, &lock) == 0);

        TTable table;
        table.setTableName(path.toStdString());
        QVERIFY_THROWS_EXCEPTION(EngineError, table.setActive(true));
        try {
            table.setActive(true);
        } catch (const EngineError& error) {
            QVERIFY(QString::fromStdString(error.fault()).contains("in use by another program"));
        }
        ::close(holder);
    }

    void nameCannotChangeWhileOpenAndEachOpenReadsAfresh() {
        QTemporaryDir folder;
        const std::string path = (folder.path() + "/t.dbf").toStdString();
        DbfBuilder().field("FIRST", 'C', 5).writeTo(path);
        TTable table;
        table.setTableName(path);
        table.setActive(true);
        QCOMPARE(table.FieldDefs().size(), std::size_t(1));
        QVERIFY_THROWS_EXCEPTION(EngineError, table.setTableName("/elsewhere.dbf"));
        QCOMPARE(table.TableName(), path);
        table.setActive(false);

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
        DbfBuilder().version(DbfBuilder::FoxPro2Memo).field("M", 'M', 10).writeTo(base + "/fox.dbf");
        DbfBuilder().writeTo(base + "/fox.fpt");
        DbfBuilder().field("A", 'C', 5).headerLength(9000).writeTo(base + "/broken.dbf");
        ParadoxBuilder().field(ParadoxBuilder::Alpha, 10, "Name").writeTo(base + "/plain.db");
        ParadoxBuilder()
            .passwordChecksum(paradoxPasswordChecksum("pw"))
            .field(ParadoxBuilder::Alpha, 10, "Name")
            .writeTo(base + "/secret.db");
        if (readOnlyFolder) {
            for (const auto& entry : std::filesystem::directory_iterator(base))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_read);
            std::filesystem::permissions(base, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec);
        }
        const QStringList before = snapshot(folder.path());

        for (const char* name : {"plain.dbf", "fox.dbf", "broken.dbf", "plain.db", "secret.db"}) {
            TTable table;
            table.setPasswordPrompt([](const std::string&, bool retry) {
                return retry ? std::nullopt : std::optional<std::string>("pw");
            });
            table.setTableName(base + "/" + name);
            try {
                table.setActive(true);
                table.setActive(false);
            } catch (const EngineError&) {
            }
        }

        QCOMPARE(snapshot(folder.path()), before);
        std::filesystem::permissions(base, std::filesystem::perms::owner_all);
    }

    void unknownExtensionFailsWithThePath() {
        TTable table;
        table.setTableName("/tmp/orders.txt");
        try {
            table.setActive(true);
            QFAIL("opened a .txt file");
        } catch (const EngineError& error) {
            QVERIFY(QString(error.what()).endsWith("\n/tmp/orders.txt"));
        }
        QVERIFY(!table.Active());
    }
};

QTEST_GUILESS_MAIN(TableTest)
#include "tst_table.moc"
