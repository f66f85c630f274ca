// The progress an export reports: one unit (records of the header's count) from the first
// batch to the last, so a display pairing the latest done with the latest total never steps
// back nor shows more than the whole; not even when a Parquet file is written again because
// a late record leaves a required column empty.
#include <QtTest>

#include <QTemporaryDir>

#include "DbfBuilder.h"
#include "OutputFile.h"
#include "SqliteDatabase.h"
#include "TableExport.h"

namespace {

class DiscardedOutput final : public RowOutput {
public:
    void write(std::string_view) override {}
};

}  // namespace

class ExportProgressTest : public QObject {
    Q_OBJECT

private slots:
    void neverStepsBackNorPassesTheTotal_data();
    void neverStepsBackNorPassesTheTotal();
};

void ExportProgressTest::neverStepsBackNorPassesTheTotal_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("emptyRequiredLate");
    QTest::newRow("PostgreSQL") << static_cast<int>(ExportFormat::PostgreSql) << false;
    QTest::newRow("SQLite") << static_cast<int>(ExportFormat::Sqlite) << false;
    QTest::newRow("CSV") << static_cast<int>(ExportFormat::Csv) << false;
    QTest::newRow("Parquet") << static_cast<int>(ExportFormat::Parquet) << false;
    QTest::newRow("Parquet read again") << static_cast<int>(ExportFormat::Parquet) << true;
}

void ExportProgressTest::neverStepsBackNorPassesTheTotal() {
    QFETCH(int, format);
    QFETCH(bool, emptyRequiredLate);
    // Enough records for several batches, and a file of many more bytes than records.
    constexpr std::uint64_t Records = 40000;
    DbfBuilder builder;
    builder.field("N", 'N', 7).field("T", 'C', 30);
    for (std::uint64_t i = 1; i <= Records; ++i) {
        const bool empty = emptyRequiredLate && i == Records - 10;
        builder.addRecord((empty ? std::string(7, ' ')
                                 : QString::number(i).rightJustified(7, ' ').toStdString()) +
                          "row " + std::to_string(i));
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::string tablePath = folder.filePath("T.DBF").toStdString();
    builder.writeTo(tablePath);

    TableExport exporter(static_cast<ExportFormat>(format));
    TableExportRequest request;
    request.path = tablePath;
    ExportTable table = exporter.open(request);
    // As a rule of the table would make it: the empty value then comes batches after the start.
    if (emptyRequiredLate)
        table.target.values.at(0).nullable = false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    table.read.control.progress = [&seen](std::uint64_t done, std::uint64_t total) {
        seen.emplace_back(done, total);
    };

    DiscardedOutput discarded;
    TableExportResult result;
    switch (static_cast<ExportFormat>(format)) {
        case ExportFormat::PostgreSql:
            result = exporter.toScript(table, discarded);
            break;
        case ExportFormat::Sqlite: {
            OutputFile file(folder.filePath("t.sqlite").toStdString());
            SqliteDatabase database(file.temporaryPath());
            result = exporter.toDatabase(table, database);
            break;
        }
        case ExportFormat::Csv:
            result = exporter.toCsv(table, discarded);
            break;
        case ExportFormat::Parquet: {
            OutputFile file(folder.filePath("t.parquet").toStdString());
            result = exporter.toParquet(table, file);
            file.commit();
            break;
        }
    }
    QCOMPARE(result.rows, Records);

    QVERIFY2(seen.size() > 2, "a table of several batches reports after each");
    std::uint64_t before = 0;
    for (const auto& [done, total] : seen) {
        QCOMPARE(total, Records);
        QVERIFY2(done >= before && done <= total,
                 qPrintable(QString("%1 of %2 after %3").arg(done).arg(total).arg(before)));
        before = done;
    }
    QCOMPARE(seen.back().first, Records);
}

QTEST_GUILESS_MAIN(ExportProgressTest)
#include "tst_exportprogress.moc"
