// The row writers over hand-made batches: the text each value becomes, COPY's escapes, CSV's
// quoting and its null against empty text, SQLite's storage classes, and what each writer
// reports instead of writing.
#include <QtTest>

#include <sqlite3.h>

#include <QTemporaryDir>

#include "CopyTextWriter.h"
#include "CsvWriter.h"
#include "SqliteDatabase.h"
#include "SqliteRowWriter.h"
#include "ValueText.h"

namespace {

// Gathers whatever a writer sends in one string, so a test compares the whole output and does not
// depend on how the writer splits it into calls.
class StringOutput final : public RowOutput {
public:
    void write(std::string_view bytes) override { text += bytes; }
    std::string text;
};

// A FieldValue with every member defaulted is the null the tests hand over: \N in COPY, an empty
// field in CSV, NULL in SQLite.
FieldValue null() {
    return {};
}
// Also carries the kinds that are numbers underneath: days since 1970 for Date, milliseconds since
// midnight for Time, milliseconds since 1970 for Timestamp, 0 or 1 for Boolean.
FieldValue integer(ValueKind kind, std::int64_t value) {
    return {kind, value, 0, {}};
}
FieldValue real(double value) {
    return {ValueKind::Double, 0, value, {}};
}
// Decimal passes as its digits and Bytes as raw bytes. Only a view comes in, so callers keep the
// bytes alive until the writer is done.
FieldValue text(ValueKind kind, std::string_view value) {
    return {kind, 0, 0, value};
}

// Rows of values with their record numbers and deletion marks, as a reader hands them on.
struct Batch {
    // Values lie row after row, so the column count alone tells where a row ends: 14 values with 7
    // columns are two rows.
    std::size_t columns;
    std::vector<FieldValue> values;
    // One number per row; a reported problem names its row by this number, not by its place in the
    // batch.
    std::vector<std::uint64_t> records;
    // One mark per row, 1 for deleted. It reaches the output only when the target names a
    // deletedColumn.
    std::vector<std::uint8_t> deleted;

    RowBatchView view() const { return {columns, values, records, deleted}; }
};

Batch oneRow(std::vector<FieldValue> values, std::uint64_t record = 1) {
    // Counted while values still holds its elements, since the return statement moves them away.
    const std::size_t columns = values.size();
    return {columns, std::move(values), {record}, {0}};
}

RowTarget targetOf(std::vector<std::string> columns) {
    RowTarget target;
    target.table = "orders";
    target.columns = std::move(columns);
    // One default entry for each column, kept parallel to columns. A deletedColumn is set by the
    // caller afterwards and has no entry here.
    target.values.resize(target.columns.size());
    return target;
}

// What a text writer makes of one batch, from its first line to its last.
template <typename Writer>
std::string written(const RowTarget& target, const Batch& batch, ProblemList& lost) {
    StringOutput output;
    Writer writer(output, target, lost);
    writer.start();
    writer.rows(batch.view());
    writer.finish();
    // Read only after finish, so the closing part of the output, such as COPY's end marker, is
    // compared too.
    return output.text;
}

std::string copyOf(const RowTarget& target, const Batch& batch, ProblemList& lost) {
    return written<CopyTextWriter>(target, batch, lost);
}

std::string csvOf(const RowTarget& target, const Batch& batch, ProblemList& lost) {
    return written<CsvWriter>(target, batch, lost);
}

// The rows of batch through a SQLite writer, start to finish.
void sqliteWrite(SqliteDatabase& database, const RowTarget& target, const Batch& batch,
                 ProblemList& lost) {
    // If a step throws, the later ones are skipped and the writer is destroyed as the exception
    // leaves. sqliteFailedTableRolledBack counts on the database being usable again by then.
    SqliteRowWriter writer(database, target, lost);
    writer.start();
    writer.rows(batch.view());
    writer.finish();
}

}  // namespace

// Qt Test runs a slot ending in _data before its namesake, which then runs once for each row the
// first one added. The other slots run once.
class RowWritersTest : public QObject {
    Q_OBJECT

private slots:
    void valueText_data();
    void valueText();
    void copyEscapesAndNulls();
    void copyMarksDeletedRows();
    void textFields_data();
    void textFields();
    void csvNullAgainstEmptyText();
    void nulTextReportedAndNulled();
    void sqliteStorageClasses();
    void sqliteValueOverLimitLost();
    void sqliteFailedTableRolledBack();
    void sqliteUniqueIndexBrokenByRows();
};

void RowWritersTest::valueText_data() {
    // The kind travels as int, which a test column takes without a metatype declaration; valueText
    // casts it back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, ValueKind kind, qint64 value, const char* expected) {
        QTest::newRow(name) << static_cast<int>(kind) << value << expected;
    };
    row("epoch", ValueKind::Date, 0, "1970-01-01");
    // 2024-01-01 is day 19723, and 59 days on (31 of January, 28 of February) comes the 29th.
    row("leap day", ValueKind::Date, 19782, "2024-02-29");
    row("before 1970", ValueKind::Date, -1, "1969-12-31");
    row("first day of the era", ValueKind::Date, -719162, "0001-01-01");
    // There is no year 0: the day before 0001-01-01 falls in 1 BC, written with a positive year
    // and a suffix.
    row("the day before it", ValueKind::Date, -719163, "0001-12-31 BC");
    // The year is padded to at least four digits but not cut to four.
    row("year past 9999", ValueKind::Date, 2932897, "10000-01-01");
    // A time on the full second has no fraction; otherwise three digits follow the point, as in
    // the next row.
    row("midnight", ValueKind::Time, 0, "00:00:00");
    // 13 hours are 46800000 ms, 5 minutes 300000 and 9.25 seconds 9250, together 47109250.
    row("milliseconds", ValueKind::Time, 47109250, "13:05:09.250");
    row("last millisecond", ValueKind::Time, 86399999, "23:59:59.999");
    // The leap day and the time above in one number: 19782 * 86400000 + 47109250.
    row("timestamp", ValueKind::Timestamp, 1709211909250, "2024-02-29 13:05:09.250");
    // A moment before 1970 belongs to the day before: floor, not truncation.
    row("timestamp before 1970", ValueKind::Timestamp, -1, "1969-12-31 23:59:59.999");
    // The first number is midnight of 0001-01-01, or -719162 days in milliseconds; one second less
    // crosses into BC. The suffix comes after the time, not after the date.
    row("timestamp before the era", ValueKind::Timestamp, -62135596800000 - 1000,
        "0001-12-31 23:59:59 BC");
    // The lowest value has no positive counterpart in 64 bits, so writing a minus sign and then
    // the negated number would overflow.
    row("negative integer", ValueKind::Integer, INT64_MIN, "-9223372036854775808");
    row("true", ValueKind::Boolean, 1, "true");
    row("false", ValueKind::Boolean, 0, "false");
}

void RowWritersTest::valueText() {
    QFETCH(int, kind);
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    std::string out;
    // The integer helper serves every row of the table, since each of these kinds keeps its value
    // in the integer member.
    appendPlainValue(out, integer(static_cast<ValueKind>(kind), value));
    QCOMPARE(QString::fromStdString(out), expected);
}

void RowWritersTest::copyEscapesAndNulls() {
    const RowTarget target = targetOf({"name", "memo", "amount", "price", "picture", "when", "ok"});
    // Two rows of seven. The Bytes value starts with a zero byte, so its length of 3 is given;
    // taken as a plain C string it would be empty.
    const Batch batch{7,
                      {text(ValueKind::Text, "a\tb"), text(ValueKind::Text, "line\r\nC:\\dir"),
                       text(ValueKind::Decimal, "-0.6789"), real(0.1),
                       text(ValueKind::Bytes, std::string_view("\x00\xff\\", 3)),
                       integer(ValueKind::Date, 0), integer(ValueKind::Boolean, 0),
                       // A row of nulls, and of empty text (not null).
                       null(), text(ValueKind::Text, ""), null(), null(), null(), null(), null()},
                      {1, 2},
                      {0, 0}};
    ProblemList lost;
    // The bytes 00 ff 5c become the hex form \x00ff5c, whose own backslash COPY needs doubled. In
    // the second row null is \N, while the empty text leaves nothing between its two tabs.
    QCOMPARE(copyOf(target, batch, lost),
             "COPY \"orders\" (\"name\", \"memo\", \"amount\", \"price\", \"picture\", \"when\", "
             "\"ok\") FROM stdin;\n"
             "a\\tb\tline\\r\\nC:\\\\dir\t-0.6789\t0.1\t\\\\x00ff5c\t1970-01-01\tfalse\n"
             "\\N\t\t\\N\t\\N\t\\N\t\\N\t\\N\n"
             "\\.\n");
    // Nulls are no loss, and neither is a zero byte inside Bytes, which goes out as hex digits.
    QVERIFY(lost.empty());
}

void RowWritersTest::copyMarksDeletedRows() {
    RowTarget target = targetOf({"id"});
    // Adds a column after the others, filled from the batch's deletion marks rather than from its
    // values.
    target.deletedColumn = "_deleted";
    const Batch batch{
        1, {integer(ValueKind::Integer, 7), integer(ValueKind::Integer, 8)}, {1, 2}, {0, 1}};
    ProblemList lost;
    // COPY spells the mark t or f, although a Boolean value in the same format is written as true
    // or false; CSV uses the long words for the mark as well.
    QCOMPARE(copyOf(target, batch, lost),
             "COPY \"orders\" (\"id\", \"_deleted\") FROM stdin;\n7\tf\n8\tt\n\\.\n");
    QCOMPARE(csvOf(target, batch, lost), "id,_deleted\r\n7,false\r\n8,true\r\n");
}

void RowWritersTest::textFields_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("copy");
    // The C strings are stored as QString, read as UTF-8. A NUL would end them early, so texts
    // that contain one are tested in nulTextReportedAndNulled.
    const auto row = [](const char* name, const char* value, const char* csv, const char* copy) {
        QTest::newRow(name) << value << csv << copy;
    };
    row("plain", "Smith", "Smith", "Smith");
    row("blanks inside kept bare", "van Dam", "van Dam", "van Dam");
    row("comma", "1,5", "\"1,5\"", "1,5");
    // Each quote inside is doubled and the whole field is enclosed. COPY gives quotes no meaning
    // and leaves them alone.
    row("quote doubled", "say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\"");
    // Four quotes come out: the opening one, the doubled one and the closing one.
    row("only a quote", "\"", "\"\"\"\"", "\"");
    // CSV keeps the raw line break inside the quotes, while in COPY a raw one would end the row
    // and so becomes a backslash and an n.
    row("line break", "a\nb", "\"a\nb\"", "a\\nb");
    row("carriage return", "a\rb", "\"a\rb\"", "a\\rb");
    // Neither character means anything to CSV, so the field stays bare there; COPY escapes both.
    row("tab and backslash", "a\tC:\\x", "a\tC:\\x", "a\\tC:\\\\x");
    row("not ASCII", "Müller", "Müller", "Müller");
    // Text is looked through sixteen bytes at a time, the last sixteen (or the first eight and
    // the last eight) overlapping.
    row("tab in the last eight of twelve", "abcdefghi\tjk", "abcdefghi\tjk", "abcdefghi\\tjk");
    // The quote is at index 2 and the last eight of twelve bytes start at index 4, so only the
    // look at the first eight can find it.
    row("quote in the first eight of twelve", "ab\"cdefghijk", "\"ab\"\"cdefghijk\"",
        "ab\"cdefghijk");
    // Exactly 32 bytes, two full sixteens with no overlap and nothing to escape.
    row("long, plain", "Sixteen bytes and then some more", "Sixteen bytes and then some more",
        "Sixteen bytes and then some more");
    // 18 bytes with the comma at index 16, just past the first sixteen; the last sixteen start at
    // index 2 and find it.
    row("comma past sixteen bytes", "0123456789abcdef,x", "\"0123456789abcdef,x\"",
        "0123456789abcdef,x");
    row("quote as the sixteenth byte", "0123456789abcde\"", "\"0123456789abcde\"\"\"",
        "0123456789abcde\"");
    // 17 bytes with the tab at index 15, which lies in both the first and the last sixteen; it
    // must still be escaped only once.
    row("tab as the sixteenth byte", "0123456789abcde\tx", "0123456789abcde\tx",
        "0123456789abcde\\tx");
    row("line break in the second sixteen", "0123456789abcdef0123456789\nab",
        "\"0123456789abcdef0123456789\nab\"", "0123456789abcdef0123456789\\nab");
    // The first backslash, at index 2, lies only in the first sixteen of these 25 bytes; the other
    // three characters to escape lie beyond them.
    row("escapes in both parts", "C:\\0123456789abcdef\\dir\r\n",
        "\"C:\\0123456789abcdef\\dir\r\n\"", "C:\\\\0123456789abcdef\\\\dir\\r\\n");
}

void RowWritersTest::textFields() {
    QFETCH(QString, value);
    QFETCH(QString, csv);
    QFETCH(QString, copy);
    // Kept in a named string because the batch is built from a view of it; a temporary would be
    // gone before the writers run.
    const std::string bytes = value.toStdString();
    ProblemList lost;
    const Batch batch = oneRow({text(ValueKind::Text, bytes)});
    // The column name holds a comma, so this also checks that the header line is quoted by the
    // same rule as the fields.
    QCOMPARE(QString::fromStdString(csvOf(targetOf({"name, first"}), batch, lost)),
             "\"name, first\"\r\n" + csv + "\r\n");
    QCOMPARE(QString::fromStdString(copyOf(targetOf({"name"}), batch, lost)),
             "COPY \"orders\" (\"name\") FROM stdin;\n" + copy + "\n\\.\n");
    QVERIFY(lost.empty());
}

void RowWritersTest::csvNullAgainstEmptyText() {
    // Null gives an empty field and empty text a quoted one, the only difference between them in
    // CSV. The decimal keeps its trailing zero, and the null at the end leaves a bare comma before
    // the line end.
    const Batch batch =
        oneRow({null(), text(ValueKind::Text, ""), text(ValueKind::Decimal, "12.50"),
                text(ValueKind::Bytes, "\x01"), integer(ValueKind::Timestamp, 0), null()});
    ProblemList lost;
    QCOMPARE(csvOf(targetOf({"a", "b", "c", "d", "e", "f"}), batch, lost),
             "a,b,c,d,e,f\r\n,\"\",12.50,\\x01,1970-01-01 00:00:00,\r\n");
}

void RowWritersTest::nulTextReportedAndNulled() {
    const std::string_view withNul("ab\0cd", 5);
    // 20 characters and then the NUL as byte 21, beyond the first sixteen bytes looked at.
    const std::string_view longWithNul("0123456789abcdef0123\0", 21);
    const Batch batch = oneRow({text(ValueKind::Text, "kept"), text(ValueKind::Text, withNul),
                                text(ValueKind::Text, longWithNul)},
                               41);
    const RowTarget target = targetOf({"name", "notes", "long"});
    for (const bool csv : {false, true}) {
        // A fresh list for each writer, or the second round would count the first one's two losses
        // as well.
        ProblemList lost;
        const std::string out = csv ? csvOf(target, batch, lost) : copyOf(target, batch, lost);
        // The length of 1 matters: a view of the bare literal would be empty, and an empty text is
        // found in any string.
        QVERIFY(out.find(std::string_view("\0", 1)) == std::string::npos);
        QVERIFY(out.find(csv ? "kept,,\r\n" : "kept\t\\N\t\\N\n") != std::string::npos);
        const std::vector<CheckProblem> problems = lost.take();
        // Both lost values share one problem, as they have the same code; the count and the
        // examples tell them apart.
        QCOMPARE(problems.size(), 1U);
        QCOMPARE(problems[0].code, RowCode::NulInText);
        QCOMPARE(problems[0].count, 2U);
        QCOMPARE(problems[0].examples.at(0).record, 41U);
        QCOMPARE(problems[0].examples.at(0).column, "notes");
        // The example shows the NUL in readable form, as the four characters \x00.
        QCOMPARE(problems[0].examples.at(0).bytes, "ab\\x00cd");
        QCOMPARE(problems[0].examples.at(1).column, "long");
    }
}

void RowWritersTest::sqliteStorageClasses() {
    // Declared before the database and so destroyed after it; the folder is removed last.
    QTemporaryDir folder;
    const std::string path = folder.filePath("rows.sqlite").toStdString();
    // Leaves an empty file behind, which SQLite opens as a new database. The temporary QFile
    // closes it at the end of the statement.
    QVERIFY(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
    SqliteDatabase database(path);
    // The declared types set SQLite's affinity: NUMERIC turns the text 0.68 into a number, TEXT
    // keeps all digits of the wide decimal, and DATE, numeric too, leaves 2024-02-29 as text
    // because it does not read as a number.
    database.execute(
        "CREATE TABLE \"orders\" (\"id\" INTEGER, \"wide\" TEXT, \"amount\" NUMERIC(10,2), "
        "\"rate\" REAL, \"name\" VARCHAR(10), \"picture\" BLOB, \"day\" DATE, \"ok\" BOOLEAN, "
        "\"gone\" BOOLEAN)");
    RowTarget target = targetOf({"id", "wide", "amount", "rate", "name", "picture", "day", "ok"});
    target.deletedColumn = "gone";
    const std::string_view blob("\x00\x01", 2);
    const std::string_view nulText("a\0b", 3);
    const Batch batch{
        8,
        {integer(ValueKind::Integer, 9007199254740993),
         text(ValueKind::Decimal, "12345678901234567890.1234"), text(ValueKind::Decimal, "0.68"),
         real(0.1), text(ValueKind::Text, nulText), text(ValueKind::Bytes, blob),
         integer(ValueKind::Date, 19782), integer(ValueKind::Boolean, 1), null(), null(), null(),
         null(), null(), null(), null(), null()},
        {1, 2},
        {0, 1}};
    ProblemList lost;
    sqliteWrite(database, target, batch, lost);
    QVERIFY(lost.empty());

    sqlite3_stmt* select = nullptr;
    QCOMPARE(sqlite3_prepare_v2(database.handle(),
                                "SELECT id, typeof(id), wide, typeof(wide), amount, rate, "
                                "name, picture, day, ok, gone FROM orders ORDER BY rowid",
                                -1, &select, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(select), SQLITE_ROW);
    // Takes the length from SQLite instead of stopping at a NUL, which the name and picture
    // columns both contain. It reads whichever row the statement stands on.
    const auto textAt = [select](int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_blob(select, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
    };
    // This is 2^53 + 1, which a double cannot hold; a detour through one would give
    // 9007199254740992.
    QCOMPARE(sqlite3_column_int64(select, 0), 9007199254740993);
    QCOMPARE(textAt(1), "integer");
    QCOMPARE(textAt(2), "12345678901234567890.1234");
    QCOMPARE(textAt(3), "text");
    QCOMPARE(sqlite3_column_double(select, 4), 0.68);
    QCOMPARE(sqlite3_column_double(select, 5), 0.1);
    QCOMPARE(textAt(6), std::string(nulText));  // SQLite holds a NUL in text: nothing lost
    QCOMPARE(textAt(7), std::string(blob));
    QCOMPARE(textAt(8), "2024-02-29");
    QCOMPARE(sqlite3_column_int(select, 9), 1);
    QCOMPARE(sqlite3_column_int(select, 10), 0);
    QCOMPARE(sqlite3_step(select), SQLITE_ROW);
    // The type is asked for because reading NULL as an integer gives 0, just like a stored zero.
    QCOMPARE(sqlite3_column_type(select, 0), SQLITE_NULL);
    // The mark comes from the batch, so it is set even though every value of the row is null.
    QCOMPARE(sqlite3_column_int(select, 10), 1);
    QCOMPARE(sqlite3_step(select), SQLITE_DONE);
    // An unfinalized statement would keep the connection from closing when the database goes out
    // of scope.
    sqlite3_finalize(select);
}

// A value longer than the database takes is one lost value, not a failed table: the row is
// written with null there. A low limit stands in for SQLite's gigabyte.
void RowWritersTest::sqliteValueOverLimitLost() {
    QTemporaryDir folder;
    const std::string path = folder.filePath("long.sqlite").toStdString();
    QVERIFY(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
    SqliteDatabase database(path);
    database.execute("CREATE TABLE \"orders\" (\"name\" TEXT, \"notes\" TEXT, \"picture\" BLOB)");
    // The limit belongs to this connection and counts bytes, so the 1001 characters below are one
    // too many.
    sqlite3_limit(database.handle(), SQLITE_LIMIT_LENGTH, 1000);
    const std::string longText(1001, 'x');
    const RowTarget target = targetOf({"name", "notes", "picture"});
    // The second row takes 901 of the long text's characters and stays under the limit. Cutting
    // the view rather than the string makes no temporary that would die with this statement.
    const Batch batch{3,
                      {text(ValueKind::Text, "kept"), text(ValueKind::Text, longText),
                       text(ValueKind::Bytes, longText), text(ValueKind::Text, "second"),
                       text(ValueKind::Text, std::string_view(longText).substr(100)), null()},
                      {7, 8},
                      {0, 0}};
    ProblemList lost;
    sqliteWrite(database, target, batch, lost);

    const std::vector<CheckProblem> problems = lost.take();
    QCOMPARE(problems.size(), 1U);
    QCOMPARE(problems[0].code, RowCode::ValueTooLong);
    // The text and the blob of record 7 are counted together, one example each in column order.
    QCOMPARE(problems[0].count, 2U);
    QCOMPARE(problems[0].examples.at(0).record, 7U);
    QCOMPARE(problems[0].examples.at(0).column, "notes");
    QCOMPARE(problems[0].examples.at(1).column, "picture");
    sqlite3_stmt* select = nullptr;
    QCOMPARE(sqlite3_prepare_v2(database.handle(),
                                "SELECT name, notes IS NULL, picture IS NULL, length(notes) "
                                "FROM orders ORDER BY rowid",
                                -1, &select, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(select), SQLITE_ROW);
    QCOMPARE(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)), "kept");
    QCOMPARE(sqlite3_column_int(select, 1), 1);
    QCOMPARE(sqlite3_column_int(select, 2), 1);
    QCOMPARE(sqlite3_step(select), SQLITE_ROW);  // under the limit: kept whole
    QCOMPARE(sqlite3_column_int(select, 3), 901);
    QCOMPARE(sqlite3_step(select), SQLITE_DONE);
    sqlite3_finalize(select);
}

// A table the database refuses keeps none of its rows and leaves the database ready for the
// next table of the run.
void RowWritersTest::sqliteFailedTableRolledBack() {
    QTemporaryDir folder;
    const std::string path = folder.filePath("failed.sqlite").toStdString();
    QVERIFY(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
    SqliteDatabase database(path);
    database.execute("CREATE TABLE \"orders\" (\"id\" INTEGER UNIQUE)");
    // The second 1 breaks the UNIQUE column after the first row has been accepted, so there is
    // something to undo.
    const Batch batch{
        1, {integer(ValueKind::Integer, 1), integer(ValueKind::Integer, 1)}, {1, 2}, {0, 0}};
    ProblemList lost;
    QVERIFY_THROWS_EXCEPTION(SqliteError, sqliteWrite(database, targetOf({"id"}), batch, lost));
    // The same connection goes on, so anything the failed table left unfinished would get in the
    // way here.
    database.execute("CREATE TABLE \"next\" (\"id\" INTEGER)");
    RowTarget next = targetOf({"id"});
    next.table = "next";
    sqliteWrite(database, next, oneRow({integer(ValueKind::Integer, 5)}), lost);
    sqlite3_stmt* select = nullptr;
    QCOMPARE(sqlite3_prepare_v2(database.handle(),
                                "SELECT (SELECT count(*) FROM orders), (SELECT count(*) FROM next)",
                                -1, &select, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(select), SQLITE_ROW);
    // The first row was valid on its own, but it goes with the rest of its table.
    QCOMPARE(sqlite3_column_int(select, 0), 0);
    QCOMPARE(sqlite3_column_int(select, 1), 1);
    sqlite3_finalize(select);
}

void RowWritersTest::sqliteUniqueIndexBrokenByRows() {
    QTemporaryDir folder;
    const std::string path = folder.filePath("keys.sqlite").toStdString();
    QVERIFY(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
    SqliteDatabase database(path);
    database.execute(
        "CREATE TABLE t (a INTEGER, b INTEGER);"
        "INSERT INTO t VALUES (1, 1), (1, 2);");
    QVERIFY(database.createIndex("CREATE UNIQUE INDEX \"t_b\" ON \"t\" (\"b\");"));
    // Column a holds 1 twice, so a unique index is impossible: the call returns false instead of
    // throwing and leaves a plain index.
    QVERIFY(!database.createIndex("CREATE UNIQUE INDEX \"t_a\" ON \"t\" (\"a\");"));
    database.execute("INSERT INTO t VALUES (1, 3)");  // the index on a kept, not unique
    // This 3 repeats the b of the row just inserted, so the index on b is still unique.
    QVERIFY_THROWS_EXCEPTION(SqliteError, database.execute("INSERT INTO t VALUES (2, 3)"));
    // Other faults are not taken for broken keys.
    QVERIFY_THROWS_EXCEPTION(SqliteError,
                             database.createIndex("CREATE UNIQUE INDEX x ON t (missing)"));
}

// Nothing here needs a window, so the tests run on a core application without a display.
QTEST_GUILESS_MAIN(RowWritersTest)
#include "tst_rowwriters.moc"
