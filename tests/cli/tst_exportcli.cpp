// tabulix-report --export as users run it: the options it refuses, values it cannot write
// reported with the exit status, --strict, deleted records, and the files it makes: never over
// a file that exists, nothing left behind when a run fails.
#include <QtTest>

#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>

#include "CliRun.h"
#include "DbfBuilder.h"

namespace {

// ID N(4), PRICE N(7,2), DAY D: a sound record, one whose price is no number, and a deleted one.
void writeOrders(const QString& path) {
    DbfBuilder builder;
    builder.field("ID", 'N', 4).field("PRICE", 'N', 7, 2).field("DAY", 'D', 8);
    builder
        .addRecord(
            "   1  12.25"
            "20240229")
        .addRecord(
            "   2  8O.00"
            "20240301")
        .addRecord(
            "   3   1.75"
            "20240302");
    std::vector<std::uint8_t> bytes = builder.build();
    bytes.at(builder.headerBytes() + 2 * (1 + 4 + 7 + 8)) = '*';
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// A dBASE level 7 table whose column QTY N(4) is required, with a record that leaves it blank.
void writeRequiredLeftEmpty(const QString& path) {
    // The properties: a 16-byte head and one 15-byte entry, "column 1 is required".
    std::vector<std::uint8_t> properties(16 + 15, 0);
    properties[0] = 1;   // entries
    properties[2] = 16;  // where they start
    properties[12] = properties[14] = static_cast<std::uint8_t>(properties.size());
    properties[16 + 2] = 1;  // the column
    properties[16 + 4] = 1;  // required
    properties[16 + 6] = 2;
    DbfBuilder builder;
    builder.version(DbfBuilder::Level7).field("QTY", 'N', 4).headerTail(properties);
    builder.addRecord("   7").addRecord("    ");
    builder.writeTo(path.toStdString());
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

class ExportCliTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void usageErrors_data();
    void usageErrors();
    void lostValueReportedAndNulled();
    void strictStopsAndLeavesNothing();
    void includeDeletedMarksThem();
    void neverOverwrites_data();
    void neverOverwrites();
    void standardOutputTakesOneTable();
    void requiredColumnLeftEmptyLoads();
    void csvFileNames_data();
    void csvFileNames();

private:
    QTemporaryDir m_folder;
    QString m_table;
};

void ExportCliTest::init() {
    QVERIFY(QDir(m_folder.path()).removeRecursively());
    QVERIFY(QDir().mkpath(m_folder.filePath("out")));
    m_table = m_folder.filePath("ORDERS.DBF");
    writeOrders(m_table);
}

void ExportCliTest::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown format")
        << QStringList{"--export=xml"}
        << "Unknown export format xml: postgresql, sqlite, csv or parquet";
    QTest::newRow("sqlite without a file") << QStringList{"--export=sqlite"} << "needs --output";
    QTest::newRow("csv without a folder") << QStringList{"--export=csv"} << "needs --output";
    QTest::newRow("sqlite to standard output")
        << QStringList{"--export=sqlite", "--output=-"} << "not standard output";
    QTest::newRow("output alone") << QStringList{"--output=x"} << "go with --export";
    QTest::newRow("strict alone") << QStringList{"--strict"} << "go with --export";
    QTest::newRow("with --sql") << QStringList{"--export=postgresql", "--sql=sqlite"}
                                << "--export goes with";
    QTest::newRow("with --check") << QStringList{"--export=csv", "--output=-", "--check"}
                                  << "--export goes with";
    QTest::newRow("empty output") << QStringList{"--export=postgresql", "--output="}
                                  << "needs a file name";
}

void ExportCliTest::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = runReport(arguments << m_table);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    QVERIFY(run.out.isEmpty());
}

// Written as null, named on standard error with record, column and bytes, counted in the JSON
// line, exit status 1; the other values of the row are written.
void ExportCliTest::lostValueReportedAndNulled() {
    const QString script = m_folder.filePath("out/orders.sql");
    const Run run = runReport({"--export=postgresql", "--json", "--output=" + script, m_table});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("bad-number (1)"), run.err.constData());
    QVERIFY2(run.err.contains("record 2") && run.err.contains("[  8O.00]"), run.err.constData());
    const QJsonObject line = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(line["export"]["rows"].toInt(), 2);
    QCOMPARE(line["export"]["deleted"].toInt(), 1);
    QCOMPARE(line["export"]["lost"][0]["code"].toString(), "bad-number");
    QCOMPARE(line["export"]["lost"][0]["count"].toInt(), 1);
    QFile file(script);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("1\t12.25\t2024-02-29\n2\t\\N\t2024-03-01\n\\.\n"), text.constData());
}

void ExportCliTest::strictStopsAndLeavesNothing() {
    const QString out = m_folder.filePath("out");
    for (const QStringList& arguments :
         {QStringList{"--export=postgresql", "--output=" + out + "/orders.sql"},
          QStringList{"--export=sqlite", "--output=" + out + "/orders.sqlite"},
          QStringList{"--export=csv", "--output=" + out}}) {
        const Run run = runReport(QStringList(arguments) << "--strict" << m_table);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Stopped (--strict)") && run.err.contains("ORDERS.DBF") &&
                     run.err.contains("record 2, column PRICE") &&
                     run.err.contains("nothing is kept"),
                 run.err.constData());
        QCOMPARE(entries(out), QStringList());
    }
    // What went to standard output stays there: the message must not promise otherwise.
    for (const QStringList& arguments :
         {QStringList{"--export=postgresql"}, QStringList{"--export=csv", "--output=-"}}) {
        const Run run = runReport(QStringList(arguments) << "--strict" << m_table);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Stopped (--strict)") && run.err.contains("incomplete") &&
                     !run.err.contains("nothing is kept"),
                 run.err.constData());
    }
}

void ExportCliTest::includeDeletedMarksThem() {
    const Run run = runReport({"--export=csv", "--output=-", "--include-deleted", m_table});
    QCOMPARE(run.exitCode, 1);  // the lost price
    QCOMPARE(run.out,
             "ID,PRICE,DAY,_deleted\r\n1,12.25,2024-02-29,false\r\n"
             "2,,2024-03-01,false\r\n3,1.75,2024-03-02,true\r\n");
}

void ExportCliTest::neverOverwrites_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("existing");  // in out/; the output names it (or its folder)
    QTest::newRow("script") << "postgresql"
                            << "orders.sql";
    QTest::newRow("database") << "sqlite"
                              << "orders.sqlite";
    QTest::newRow("csv file of the table") << "csv"
                                           << "ORDERS.csv";
}

void ExportCliTest::neverOverwrites() {
    QFETCH(QString, format);
    QFETCH(QString, existing);
    const QString out = m_folder.filePath("out");
    QFile file(out + "/" + existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    const QString output = format == "csv" ? out : file.fileName();
    const Run run = runReport({"--export=" + format, "--output=" + output, m_table});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("exists already"), run.err.constData());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "kept");
    QCOMPARE(entries(out), QStringList{existing});
}

void ExportCliTest::standardOutputTakesOneTable() {
    const QString second = m_folder.filePath("SECOND.DBF");
    QVERIFY(QFile::copy(m_table, second));
    const Run run = runReport({"--export=csv", "--output=-", m_table, second});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("one table only"), run.err.constData());
}

// The rows are data: a required column left empty loads as null, the rule comes after the
// rows where the database can add it, guarded so the rows breaking it only warn.
void ExportCliTest::requiredColumnLeftEmptyLoads() {
    const QString table = m_folder.filePath("STOCK.DBF");
    writeRequiredLeftEmpty(table);
    const QString database = m_folder.filePath("out/stock.sqlite");
    const Run sqlite = runReport({"--export=sqlite", "--output=" + database, table});
    QCOMPARE(sqlite.exitCode, 0);
    QVERIFY2(sqlite.err.isEmpty(), sqlite.err.constData());
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT count(*), sum(QTY IS NULL), sum(QTY) FROM STOCK", -1,
                                &select, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(select), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(select, 0), 2);
    QCOMPARE(sqlite3_column_int(select, 1), 1);
    QCOMPARE(sqlite3_column_int(select, 2), 7);
    sqlite3_finalize(select);
    sqlite3_close(db);

    const Run postgres = runReport({"--export=postgresql", table});
    QCOMPARE(postgres.exitCode, 0);
    const QByteArray rows = "COPY \"STOCK\" (\"QTY\") FROM stdin;\n7\n\\N\n\\.\n";
    const qsizetype copy = postgres.out.indexOf(rows);
    QVERIFY2(copy > 0, postgres.out.constData());
    QVERIFY(!postgres.out.left(copy).contains("NOT NULL"));
    const QByteArray after = postgres.out.mid(copy + rows.size());
    QVERIFY2(
        after.startsWith("DO $tabulix$ BEGIN\n  ALTER TABLE \"STOCK\" ALTER COLUMN \"QTY\" SET "
                         "NOT NULL;\nEXCEPTION WHEN"),
        after.constData());
}

void ExportCliTest::csvFileNames_data() {
    QTest::addColumn<QStringList>("tables");  // below the folder walked
    QTest::addColumn<QStringList>("files");   // in out/
    QTest::addColumn<bool>("walk");           // -r over the folder, else the tables named
    QTest::newRow("one name in two folders") << QStringList{"a/ORDERS.DBF", "b/ORDERS.DBF"}
                                             << QStringList{"ORDERS.csv", "ORDERS_1.csv"} << true;
    QTest::newRow("names differing in case only")
        << QStringList{"a/orders.dbf", "b/ORDERS.DBF"} << QStringList{"ORDERS_1.csv", "orders.csv"}
        << false;
    QTest::newRow("a name starting with a dot")
        << QStringList{"a/.ORDERS.DBF"} << QStringList{"_.ORDERS.csv"} << false;
}

// Every table of a run gets a file of its own, none of them hidden; none is refused as existing.
void ExportCliTest::csvFileNames() {
    QFETCH(QStringList, tables);
    QFETCH(QStringList, files);
    QFETCH(bool, walk);
    const QDir walked(m_folder.filePath("walked"));
    const QString out = m_folder.filePath("out");
    QStringList arguments{"--export=csv", "--output=" + out};
    if (walk)
        arguments << "-r" << walked.path();
    for (const QString& table : tables) {
        QVERIFY(QDir().mkpath(QFileInfo(walked.filePath(table)).path()));
        QVERIFY(QFile::copy(m_table, walked.filePath(table)));
        if (!walk)
            arguments << walked.filePath(table);
    }
    const Run run = runReport(arguments);
    QCOMPARE(run.exitCode, 1);  // the lost price in each
    QVERIFY2(!run.err.contains("exists already"), run.err.constData());
    QStringList written = entries(out);
    written.sort();
    files.sort();
    QCOMPARE(written, files);
    for (const QString& file : files) {
        QFile csv(out + "/" + file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(csv.readAll().startsWith("ID,PRICE,DAY\r\n1,12.25"));
    }
}

QTEST_GUILESS_MAIN(ExportCliTest)
#include "tst_exportcli.moc"
