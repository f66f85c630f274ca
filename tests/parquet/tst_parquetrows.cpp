// The join of the record reader and the Parquet writer: each value kind's Parquet column, exact
// decimal text to unscaled integers, and the values a column cannot hold reported as lost.
#include <QTest>

#include "OutputSink.h"
#include "ParquetRows.h"
#include "UnscaledDecimal.h"

// Lets the data table of columnMeaning carry whole column descriptions as cells.
Q_DECLARE_METATYPE(ValueColumn)

namespace {

// Swallows the file: these tests judge the rows counted, the problems reported and the exceptions
// thrown, not the bytes.
class DiscardSink : public OutputSink {
public:
    void write(std::string_view) override {}
};

}  // namespace

class TestParquetRows : public QObject {
    Q_OBJECT

private slots:
    void unscaled_data();
    void unscaled();
    void columnMeaning_data();
    void columnMeaning();
    void requiredColumns();
    void lostValues();
    void nullInRequiredColumn();
    void deletedFlagColumn();
};

// The scale says how many fraction digits the integer stands for, so a text with fewer is filled
// up with zeros. In the rows marked invalid the last cell is only a filler and is not compared.
void TestParquetRows::unscaled_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("integer") << "123" << 0 << true << qint64(123);
    QTest::newRow("scaled up") << "123" << 2 << true << qint64(12300);
    // "1.5" has one of the three fraction digits, so two zeros are added: 15 becomes 1500, and the
    // sign is put to the whole.
    QTest::newRow("fraction padded") << "-1.5" << 3 << true << qint64(-1500);
    // Digits on one side of the point are enough, either side; the rows further down with a sign
    // or a point alone have none and are refused.
    QTest::newRow("no whole part") << ".05" << 2 << true << qint64(5);
    QTest::newRow("no fraction digits") << "7." << 1 << true << qint64(70);
    QTest::newRow("negative zero") << "-0.00" << 2 << true << qint64(0);
    QTest::newRow("leading zeros take no room")
        << "000000000000000000000000000000000000000001" << 0 << true << qint64(1);
    // The third fraction digit has no place at scale 2. It is refused and not rounded, as the
    // conversion must be exact.
    QTest::newRow("more fraction than scale") << "1.234" << 2 << false << qint64(0);
    // 10^38 would still fit in 128 bits, whose signed limit is about 1.7 * 10^38. It is refused
    // because a decimal holds at most 38 digits.
    QTest::newRow("39 digits") << "1" + QString(38, '0') << 0 << false << qint64(0);
    // Past what 128 bits hold: refused before the arithmetic overflows.
    QTest::newRow("39 nines") << QString(39, '9') << 0 << false << qint64(0);
    // The text alone has 38 digits and would pass at scale 0; the zeros that scale 2 adds push it
    // over, so the limit applies to the result and not to the text.
    QTest::newRow("39 digits with the scale") << "1" + QString(37, '0') << 2 << false << qint64(0);
    QTest::newRow("empty") << "" << 0 << false << qint64(0);
    QTest::newRow("only a sign") << "-" << 0 << false << qint64(0);
    QTest::newRow("only a point") << "." << 2 << false << qint64(0);
    // The whole text has to be a number: a blank inside or an exponent refuses it, and the digits
    // before it are not taken as the value.
    QTest::newRow("a blank") << "1 2" << 0 << false << qint64(0);
    QTest::newRow("an exponent") << "1e5" << 0 << false << qint64(0);
}

void TestParquetRows::unscaled() {
    QFETCH(QString, text);
    QFETCH(int, scale);
    QFETCH(bool, valid);
    QFETCH(qint64, expected);
    const std::string bytes = text.toStdString();
    const std::optional<Int128> value = unscaledDecimal(bytes, static_cast<std::uint32_t>(scale));
    QCOMPARE(value.has_value(), valid);
    // The value may be read only when there is one. Each expected number fits in 64 bits, so the
    // cast from 128 bits loses nothing here.
    if (valid) {
        QCOMPARE(static_cast<qint64>(*value), expected);
    }
}

void TestParquetRows::columnMeaning_data() {
    QTest::addColumn<ValueColumn>("values");
    QTest::addColumn<int>("meaning");

    // The second member says that the column may be empty, which is what columnMeaning() relies on
    // when it expects an optional column.
    auto kind = [](ValueKind valueKind, std::uint32_t precision = 0, std::uint32_t scale = 0) {
        return ValueColumn{valueKind, true, precision, scale};
    };
    // The stored width goes through integerBytesFor(), so these rows test that step and the choice
    // of the Parquet type together.
    auto integer = [](std::size_t storedBytes) {
        return ValueColumn{ValueKind::Integer, true, 0, 0, integerBytesFor(storedBytes)};
    };
    // Without a stated width the widest integer type is taken, so no value is lost to a guess.
    QTest::newRow("integer of no stated width") << kind(ValueKind::Integer) << int(ColumnMeaning::Int64);
    QTest::newRow("2-byte integer") << integer(2) << int(ColumnMeaning::Int16);
    // Widths between the Parquet types go up to the next one that holds them: three bytes to
    // Int32, six to Int64.
    QTest::newRow("3-byte integer") << integer(3) << int(ColumnMeaning::Int32);
    QTest::newRow("4-byte integer") << integer(4) << int(ColumnMeaning::Int32);
    QTest::newRow("6-byte integer") << integer(6) << int(ColumnMeaning::Int64);
    QTest::newRow("decimal") << kind(ValueKind::Decimal, 10, 2) << int(ColumnMeaning::Decimal);
    QTest::newRow("38 digits") << kind(ValueKind::Decimal, 38, 0) << int(ColumnMeaning::Decimal);
    // Exact all the same: text, since Parquet's decimals stop at 38 digits.
    QTest::newRow("40 digits") << kind(ValueKind::Decimal, 40, 0) << int(ColumnMeaning::String);
    // With no precision there is no number of digits to declare, and 0 is outside what the writer
    // accepts, so the column falls back to text.
    QTest::newRow("no size") << kind(ValueKind::Decimal) << int(ColumnMeaning::String);
    QTest::newRow("double") << kind(ValueKind::Double) << int(ColumnMeaning::Double);
    QTest::newRow("date") << kind(ValueKind::Date) << int(ColumnMeaning::Date);
    QTest::newRow("time") << kind(ValueKind::Time) << int(ColumnMeaning::TimeMillis);
    QTest::newRow("timestamp") << kind(ValueKind::Timestamp) << int(ColumnMeaning::TimestampMillis);
    QTest::newRow("boolean") << kind(ValueKind::Boolean) << int(ColumnMeaning::Boolean);
    QTest::newRow("text") << kind(ValueKind::Text) << int(ColumnMeaning::String);
    QTest::newRow("bytes") << kind(ValueKind::Bytes) << int(ColumnMeaning::Binary);
}

void TestParquetRows::columnMeaning() {
    QFETCH(ValueColumn, values);
    QFETCH(int, meaning);
    // One column and no name for a deleted flag, so exactly one Parquet column must come back.
    const RowTarget target{"t", {"c"}, {values}, {}};
    const std::vector<ParquetColumn> columns = parquetColumns(target);
    QCOMPARE(columns.size(), std::size_t{1});
    QCOMPARE(int(columns[0].meaning), meaning);
    QCOMPARE(columns[0].name, std::string("c"));
    QVERIFY(!columns[0].required);
}

// A column the table says is never empty is required, unless the caller asks for every column
// optional (the second try after a null came); the deleted-record flag is required either way.
void TestParquetRows::requiredColumns() {
    // The key is declared never empty and the other column may be, and a flag column is named, so
    // each of the three cases has one column.
    const RowTarget target{"t",
                           {"key", "other"},
                           {{ValueKind::Integer, false, 0, 0, 4}, {ValueKind::Text, true, 0, 0}},
                           "_deleted"};
    const std::vector<ParquetColumn> strict = parquetColumns(target);
    // The flag is added after the table's own columns, hence three.
    QCOMPARE(strict.size(), std::size_t{3});
    QVERIFY(strict[0].required);
    QVERIFY(!strict[1].required);
    QVERIFY(strict[2].required);
    const std::vector<ParquetColumn> relaxed = parquetColumns(target, false);
    QVERIFY(!relaxed[0].required);
    QVERIFY(!relaxed[1].required);
    // Each record comes with its own deleted byte, so this column has a value in every row and can
    // stay required.
    QVERIFY(relaxed[2].required);
}

// A decimal wider than its column, a time outside the day and an integer wider than its
// column's stated width are written as null and reported with the record and column; the
// values beside them are written.
void TestParquetRows::lostValues() {
    // Precision 4 and scale 2 hold up to 99.99, and two stored bytes hold -32768 to 32767. The
    // second record goes past each of the three columns' limits.
    const RowTarget target{"t",
                           {"amount", "at", "count"},
                           {{ValueKind::Decimal, true, 4, 2},
                            {ValueKind::Time, true, 0, 0},
                            {ValueKind::Integer, true, 0, 0, 2}},
                           {}};
    // The values lie record after record, three to each. "12.34" becomes 1234, but "123.4" becomes
    // 12340, five digits for a precision of 4. The integers at the edge of the range, -32768 and
    // 32767, must be kept, and the null is an empty cell, not a loss.
    std::vector<FieldValue> values = {
        {ValueKind::Decimal, 0, 0, "12.34"}, {ValueKind::Time, 1000, 0, {}},
        {ValueKind::Integer, -32768, 0, {}},
        {ValueKind::Decimal, 0, 0, "123.4"}, {ValueKind::Time, 86400000, 0, {}},
        {ValueKind::Integer, 32768, 0, {}},
        {ValueKind::Decimal, 0, 0, "-0.5"},  {ValueKind::Null, 0, 0, {}},
        {ValueKind::Integer, 32767, 0, {}},
    };
    const std::vector<std::uint64_t> records = {1, 2, 3};
    const std::vector<std::uint8_t> deleted = {0, 0, 0};
    DiscardSink sink;
    ParquetFileWriter writer(sink, parquetColumns(target));
    ProblemList lost;
    ParquetRows rows(writer, target, lost);
    // The leading 3 is the number of columns, which cuts the flat list into records; it equals the
    // number of records here only by chance.
    rows.rows({3, values, records, deleted});
    writer.close();
    // A lost value costs its cell and not its row, so all three records are counted.
    QCOMPARE(writer.rowsWritten(), 3);

    const std::vector<CheckProblem> problems = lost.take();
    // The three losses share one code and are gathered in one problem with a count of 3, each kept
    // as an example in the order it was met.
    QCOMPARE(problems.size(), std::size_t{1});
    QCOMPARE(problems[0].code, std::string("number-range"));
    QCOMPARE(problems[0].count, std::uint64_t{3});
    QCOMPARE(problems[0].examples[0].record, std::uint64_t{2});
    QCOMPARE(problems[0].examples[0].column, std::string("amount"));
    // The example keeps the text as it was read, so the report can show the value that the file
    // lacks.
    QCOMPARE(problems[0].examples[0].bytes, std::string("123.4"));
    QCOMPARE(problems[0].examples[1].column, std::string("at"));
    QCOMPARE(problems[0].examples[2].column, std::string("count"));
    QCOMPARE(problems[0].examples[2].record, std::uint64_t{2});
}

// A null for a required column, whether the record had none or its value was lost, stops the
// file with RequiredValueMissing, which the export answers by writing every column optional.
void TestParquetRows::nullInRequiredColumn() {
    // The column may not be empty and is two bytes wide, so 70000 is lost, and the null put in its
    // place is what the column refuses.
    const RowTarget target{"t", {"key"}, {{ValueKind::Integer, false, 0, 0, 2}}, {}};
    const std::vector<std::uint64_t> records = {1};
    const std::vector<std::uint8_t> deleted = {0};
    // Each value gets a writer and a problem list of its own, because the exception leaves the
    // first file unfinished.
    for (const FieldValue& value :
         {FieldValue{ValueKind::Null, 0, 0, {}}, FieldValue{ValueKind::Integer, 70000, 0, {}}}) {
        const std::vector<FieldValue> values = {value};
        DiscardSink sink;
        ParquetFileWriter writer(sink, parquetColumns(target));
        ProblemList lost;
        ParquetRows rows(writer, target, lost);
        QVERIFY_THROWS_EXCEPTION(RequiredValueMissing, rows.rows({1, values, records, deleted}));
    }
}

// Both rows must carry the flag although the caller passes it apart from the values. A row with
// one value for two columns is refused when it ends, so getting through close() shows that the
// flag was added.
void TestParquetRows::deletedFlagColumn() {
    const RowTarget target{"t", {"n"}, {{ValueKind::Integer, true, 0, 0}}, "_deleted"};
    const std::vector<ParquetColumn> columns = parquetColumns(target);
    QCOMPARE(columns.size(), std::size_t{2});
    QCOMPARE(columns[1].name, std::string("_deleted"));
    QCOMPARE(int(columns[1].meaning), int(ColumnMeaning::Boolean));
    QVERIFY(columns[1].required);

    std::vector<FieldValue> values = {{ValueKind::Integer, 5, 0, {}},
                                      {ValueKind::Integer, 6, 0, {}}};
    const std::vector<std::uint64_t> records = {1, 2};
    const std::vector<std::uint8_t> deleted = {1, 0};
    DiscardSink sink;
    ParquetFileWriter writer(sink, columns);
    ProblemList lost;
    ParquetRows rows(writer, target, lost);
    // The column count is 1: it covers the table's values only and leaves out the flag, which
    // comes from the deleted bytes.
    rows.rows({1, values, records, deleted});
    writer.close();
    QCOMPARE(writer.rowsWritten(), 2);
    QVERIFY(lost.empty());
}

QTEST_APPLESS_MAIN(TestParquetRows)
#include "tst_parquetrows.moc"
