// Opening and closing a table by its path: name rules, duplicates, format choice, file faults.
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "EngineError.h"
#include "FieldNames.h"
#include "Table.h"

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
