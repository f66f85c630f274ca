// SQLite's foreign keys over a real container-linked database (Northwind as a Visual FoxPro
// wizard made it): written onto parents that come later in the run, loaded by SQLite itself
// with foreign keys on; left out when the parent is not in the run, so that the child loads.
#include <QtTest>

#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "CliRun.h"
#include "DbfBuilder.h"

namespace {

const QString Northwind = QStringLiteral(TABULIX_CORPUS "/companions/xsharp/VfpTestData");

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// An in-memory database, or the file, with foreign keys enforced.
Database openWithForeignKeys(const QString& file = ":memory:") {
    sqlite3* handle = nullptr;
    sqlite3_open(file.toUtf8().constData(), &handle);
    Database database(handle, &sqlite3_close);
    sqlite3_exec(handle, "PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
    return database;
}

// Runs sql; the error SQLite gives, else empty.
QString execute(sqlite3* database, const QByteArray& sql) {
    char* error = nullptr;
    if (sqlite3_exec(database, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return {};
    const QString message = QString::fromUtf8(error ? error : "failed");
    sqlite3_free(error);
    return message.isEmpty() ? QStringLiteral("failed") : message;
}

// Each row of a query as its columns joined by "|".
QStringList rows(sqlite3* database, const QByteArray& sql) {
    QStringList out;
    sqlite3_exec(
        database, sql.constData(),
        [](void* list, int count, char** values, char**) {
            QStringList columns;
            for (int i = 0; i < count; ++i)
                columns << QString::fromUtf8(values[i] ? values[i] : "");
            static_cast<QStringList*>(list)->append(columns.join('|'));
            return 0;
        },
        &out, nullptr);
    return out;
}

// Every foreign key of the database as "child -> parent".
QStringList foreignKeys(sqlite3* database) {
    return rows(database,
                "SELECT m.name || ' -> ' || f.\"table\" FROM sqlite_master m, "
                "pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY 1;");
}

// The keys whose parent comes later in the run, in the order of the walk.
const QStringList LaterParents = {"OrderDetails -> Orders", "OrderDetails -> Products",
                                  "Orders -> Shippers", "Products -> Suppliers"};

}  // namespace

class ForeignKeysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptEnforcesKeysOntoLaterTables_data();
    void scriptEnforcesKeysOntoLaterTables();
    void exportLoadsWithKeysOn();
    void parentOutsideTheRunLeftOut_data();
    void parentOutsideTheRunLeftOut();

private:
    QTemporaryDir m_folder;
};

void ForeignKeysTest::initTestCase() {
    if (!QFile::exists(Northwind + "/northwind.dbc"))
        QSKIP("the Northwind container is not among the real tables");
}

// The one script of the folder: every relation whose parent is in the run is a foreign key,
// those onto later tables too, and SQLite finds each parent and its key (a parent key that is
// no key would make foreign_key_check fail with a mismatch), and refuses an order line whose
// order is missing.
void ForeignKeysTest::scriptEnforcesKeysOntoLaterTables_data() {
    QTest::addColumn<int>("between");
    QTest::newRow("parents in the same batch") << 0;
    // More tables between the order lines and the orders than the run reads in one go: the
    // orders are read ahead, not found among the tables read already.
    QTest::newRow("parents in a later batch") << 70;
}

void ForeignKeysTest::scriptEnforcesKeysOntoLaterTables() {
    QFETCH(int, between);
    const QString folder = m_folder.filePath("northwind");
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : QDir(Northwind).entryList(QDir::Files))
        QVERIFY(QFile::copy(Northwind + "/" + name, folder + "/" + name));
    for (int i = 0; i < between; ++i)
        DbfBuilder()
            .field("ID", 'N', 5)
            .writeTo(
                QString("%1/ordere%2.dbf").arg(folder).arg(i, 2, 10, QChar('0')).toStdString());
    const Run run = runReport({"--sql=sqlite", "-r", folder});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.out.contains("not in this run"), run.out.constData());
    const Database database = openWithForeignKeys();
    QCOMPARE(execute(database.get(), run.out), QString());
    const QStringList keys = foreignKeys(database.get());
    QCOMPARE(keys.size(), 10);
    for (const QString& key : LaterParents) QVERIFY2(keys.contains(key), qPrintable(key));
    QCOMPARE(execute(database.get(), "PRAGMA foreign_key_check;"), QString());
    QVERIFY(execute(database.get(),
                    "INSERT INTO \"OrderDetails\" (\"orderid\", \"productid\") "
                    "VALUES (1, 1);")
                .contains("FOREIGN KEY constraint failed"));
    QCOMPARE(execute(database.get(),
                     "INSERT INTO \"Orders\" (\"orderid\") VALUES (1);"
                     "INSERT INTO \"Products\" (\"productid\") VALUES (1);"
                     "INSERT INTO \"OrderDetails\" (\"orderid\", \"productid\") "
                     "VALUES (1, 1);"),
             QString());
}

// The database of the folder's rows: the keys onto later tables hold for every row loaded
// before its parent's rows. (The real data has one employee who reports to employee 0, that
// is to no one: the only row that breaks a key.)
void ForeignKeysTest::exportLoadsWithKeysOn() {
    const QString file = m_folder.filePath("northwind.sqlite");
    const Run run = runReport({"--export=sqlite", "--output=" + file, "-r", Northwind});
    QVERIFY2(QFile::exists(file), run.err.constData());
    const Database database = openWithForeignKeys(file);
    const QStringList keys = foreignKeys(database.get());
    QCOMPARE(keys.size(), 10);
    for (const QString& key : LaterParents) QVERIFY2(keys.contains(key), qPrintable(key));
    QVERIFY(rows(database.get(), "SELECT count(*) FROM \"OrderDetails\";").value(0).toInt() > 0);
    QCOMPARE(rows(database.get(), "PRAGMA foreign_key_check;"),
             QStringList{"Employees|2|Employees|0"});
}

void ForeignKeysTest::parentOutsideTheRunLeftOut_data() {
    QTest::addColumn<bool>("exported");
    QTest::newRow("script") << false;
    QTest::newRow("export") << true;
}

// Only the order lines named: their keys onto orders and products are comments, and a line
// loads with foreign keys on (a key onto a missing table would refuse every row).
void ForeignKeysTest::parentOutsideTheRunLeftOut() {
    QFETCH(bool, exported);
    const QString table = Northwind + "/orderdetails.dbf";
    const QString file = m_folder.filePath("lines.sqlite");
    QFile::remove(file);
    const Run script = runReport({"--sql=sqlite", table});
    QVERIFY(
        script.out.contains("-- foreign key (ORDERID) references Orders: not written, the "
                            "table is not in this run\n"));
    Database database = openWithForeignKeys();
    if (exported) {
        const Run run = runReport({"--export=sqlite", "--output=" + file, table});
        QVERIFY2(QFile::exists(file), run.err.constData());
        database = openWithForeignKeys(file);
    } else {
        QCOMPARE(execute(database.get(), script.out), QString());
    }
    QVERIFY(foreignKeys(database.get()).isEmpty());
    QCOMPARE(execute(database.get(),
                     "INSERT INTO \"OrderDetails\" (\"orderid\", \"productid\") "
                     "VALUES (-1, -1);"),
             QString());
}

QTEST_GUILESS_MAIN(ForeignKeysTest)
#include "tst_foreignkeys.moc"
