// The row reader on byte-built tables: each kind of value of both families decoded exactly or
// reported as lost, memos and blobs, deleted records, damaged and encrypted tables, and the
// order of rows decoded on two threads.
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <utility>

#include "CheckFixture.h"
#include "CheckSource.h"
#include "DbfBuilder.h"
#include "EngineError.h"
#include "ParadoxBuilder.h"
#include "RowBatch.h"
#include "RowReader.h"
#include "ShortestDecimal.h"
#include "SqlTypes.h"

namespace {

// Builds dBASE, FoxPro and Paradox tables byte by byte, reads them with the row reader and
// compares each value as text. The usual path is readTable: it writes the files, opens the table
// for its facts and calls readRows, while Collected turns the values into strings with shown and
// lostSummary lists what was lost. Where a memo file has to fail, shrink, be huge or have its
// reads counted, the test gives readRowSources its own CheckSource, and the files on disk serve
// just to obtain the facts through openedFacts. Each test builds its own tables.
QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Overwrites as many bytes as part holds, so the total size and all later offsets stay as they
// were, provided part ends within bytes.
void put(QByteArray& bytes, qsizetype offset, const QByteArray& part) {
    bytes.replace(offset, part.size(), part);
}

// Low byte first. Bits above width are dropped, so a negative number cast to unsigned keeps its
// two's complement form: -5 in 4 bytes is FB FF FF FF.
QByteArray little(std::uint64_t value, int width) {
    QByteArray bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// High byte first, as the FoxPro memo header has it: big(64, 2) is 00 40.
QByteArray big(std::uint64_t value, int width) {
    QByteArray bytes;
    for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// Fills with NULs up to the next multiple of size. The outer remainder makes a length that is
// already a multiple add nothing: for 512 it is (512 - 0) % 512 = 0, where the inner part alone
// would add a whole block.
QByteArray padded(const QByteArray& bytes, qsizetype size) {
    return bytes + QByteArray((size - bytes.size() % size) % size, '\0');
}

// Integers and doubles as Paradox and dBASE level 7 keep them, so that bytes sort as values.
QByteArray sortableLong(std::int64_t value, int width) {
    // Flipping the sign bit puts negative numbers below positive ones when bytes are compared: in
    // 2 bytes -300 is FE D4 and is stored as 7E D4, while 300 is 01 2C and is stored as 81 2C.
    return big(static_cast<std::uint64_t>(value) ^ std::uint64_t{1} << (8 * width - 1), width);
}

QByteArray sortableDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // A value from zero up gets its sign bit set; a negative one has all bits inverted, so that a
    // greater magnitude sorts lower: -2.5 is C0 04 and six zero bytes, stored as 3F FB and six FF
    // bytes. Zero becomes 80 and seven zero bytes, which leaves the field of all zeros free to
    // mean "empty".
    return big(value >= 0 ? bits | std::uint64_t{1} << 63 : ~bits, 8);
}

QString dayText(std::int64_t days) {
    using namespace std::chrono;
    // Counts from 1970-01-01, so 10 is 1970-01-11.
    const year_month_day date{sys_days(std::chrono::days(days))};
    return QString::asprintf("%04d-%02u-%02u", static_cast<int>(date.year()),
                             static_cast<unsigned>(date.month()),
                             static_cast<unsigned>(date.day()));
}

// A value as the tests compare it.
QString shown(const FieldValue& value) {
    // The reader hands on text as UTF-8 whatever the table's code page. This string is not used
    // for Bytes, whose content need not be valid UTF-8; that case shows the raw bytes as hex.
    const QString text =
        QString::fromUtf8(value.text.data(), static_cast<qsizetype>(value.text.size()));
    switch (value.kind) {
        case ValueKind::Null:
            return "null";
        case ValueKind::Integer:
            return "int:" + QString::number(value.integer);
        case ValueKind::Decimal:
            return "dec:" + text;
        case ValueKind::Double:
            // Uses few digits, so that 0.1 is compared as "0.1" and not as a long expansion of the
            // double.
            return "double:" + QString::fromStdString(shortestDecimal(value.real));
        case ValueKind::Date:
            return "date:" + dayText(value.integer);
        case ValueKind::Time:
            return "time:" + QString::number(value.integer);
        case ValueKind::Timestamp: {
            // Rounds toward the earlier day, so the part after "+" runs from 0 to 86399999 before
            // 1970 too: -1 shows as 1969-12-31+86399999.
            const std::int64_t day = value.integer >= 0 ? value.integer / 86400000
                                                        : (value.integer - 86399999) / 86400000;
            return "ts:" + dayText(day) + "+" + QString::number(value.integer - day * 86400000);
        }
        case ValueKind::Boolean:
            return value.integer != 0 ? "true" : "false";
        case ValueKind::Text:
            return "text:" + text;
        case ValueKind::Bytes:
            return "bytes:" +
                   QByteArray(value.text.data(), static_cast<qsizetype>(value.text.size())).toHex();
    }
    return "?";
}

// Copies everything out of each batch as text, because the storage behind a batch is used again
// for later ones and its views would then show other rows.
class Collected final : public RowSink {
public:
    void rows(const RowBatchView& batch) override {
        // Taken from the first batch alone; decodingFailureStopsTheRows uses it to work out where
        // the later batches end.
        if (batches++ == 0)
            firstBatchRows = static_cast<qsizetype>(batch.rows());
        for (std::size_t i = 0; i < batch.rows(); ++i) {
            QStringList row;
            for (const FieldValue& value : batch.row(i)) row << shown(value);
            values << row;
            records << batch.records[i];
            deleted << (batch.deleted[i] != 0);
        }
    }
    // values, records and deleted run in step: the same index in each belongs to the same row.
    QList<QStringList> values;
    QList<std::uint64_t> records;
    QList<bool> deleted;
    int batches = 0;
    qsizetype firstBatchRows = 0;
};

// Gives "code:count" joined by commas in the order the reader lists them; an empty string means
// that nothing was lost.
QString lostSummary(const RowReadResult& result) {
    QStringList parts;
    for (const CheckProblem& problem : result.lost)
        parts << QString::fromStdString(problem.code) + ":" + QString::number(problem.count);
    return parts.join(',');
}

// Filled through a reference and not returned, so that rows handed on before an exception can
// still be looked at. The tests for strict reading and for cancelling need that.
struct Read {
    Collected rows;
    RowReadResult result;
};

// Writes the table (and its memo file) into a fresh folder, opens it and reads its rows.
void readTable(Read& read, const QString& name, const QByteArray& table,
               const QString& memoName = {}, const QByteArray& memo = {},
               RowReadOptions options = {}) {
    // The folder is removed when this function returns. By then readRows has finished and
    // Collected has copied its rows.
    CheckFixture fixture;
    fixture.write(name, table);
    // Without a name no memo file is written, which is how the missing memo file is tested.
    if (!memoName.isEmpty())
        fixture.write(memoName, memo);
    TTable opened;
    opened.setPasswordPrompt([&](const std::string&, bool retry) {
        return retry ? std::nullopt : options.control.password;
    });
    opened.setTableName(fixture.path(name));
    // Opening fills the facts; the rows are then read with the table closed.
    opened.setActive(true);
    opened.setActive(false);
    read.result = readRows(opened.Facts(), options, read.rows);
}

// A Paradox table of the given fields whose one data block of 1 KiB holds records.
QByteArray paradoxTable(const QList<std::pair<std::uint8_t, std::uint8_t>>& fields,
                        const QList<QByteArray>& records, std::uint32_t checksum = 0) {
    ParadoxBuilder builder;
    int index = 0;
    for (const auto& [type, length] : fields)
        builder.field(type, length, "F" + std::to_string(++index));
    builder.dataBlocks(1, 1)
        .recordCount(static_cast<std::uint32_t>(records.size()))
        .passwordChecksum(checksum);
    QByteArray bytes = bytesOf(builder.build());
    // The data block follows the header directly.
    const auto at = static_cast<qsizetype>(builder.headerLength());
    const qsizetype size = records.isEmpty() ? 1 : records.first().size();
    // The block begins with six bytes: the next block, the block before, both 0 here, and the
    // offset of the last record from the first. Three records of 25 bytes give 2 * 25 = 50.
    // Without records size is 1 and the offset (0 - 1) * 1 = -1, stored as FF FF for an empty
    // block.
    put(bytes, at,
        little(0, 2) + little(0, 2) +
            little(static_cast<std::uint64_t>((records.size() - 1) * size), 2));
    // Every record is placed by the size of the first, so they must all have the same length, and
    // together with the six bytes they must fit the 1 KiB block.
    for (qsizetype r = 0; r < records.size(); ++r) put(bytes, at + 6 + r * size, records[r]);
    return bytes;
}

constexpr std::uint8_t Vfp = DbfBuilder::VisualFoxPro;
constexpr std::uint8_t Level7 = DbfBuilder::Level7;
constexpr std::uint8_t DBase3 = DbfBuilder::DBase3;
// The Julian day number of 1970-01-01, from which the day of a Visual FoxPro date and time is
// counted.
constexpr std::int64_t EpochJulianDay = 2440588;
// In this count 719163 is 1970-01-01, so the constant is the midnight that starts 1970, in
// milliseconds. It is far below 2^53, so a double holds it exactly, and so do the sums made with
// it below.
constexpr double YearOneMilliseconds = 719163.0 * 86400000;  // day 1 is 0001-01-01

}  // namespace

class TestRowReader : public QObject {
    Q_OBJECT

private slots:
    void kindsAgreeWithSqlTypes();
    void xbaseValues_data();
    void xbaseValues();
    void paradoxValues_data();
    void paradoxValues();
    void nullFlagsAndVarchar();
    void memos_data();
    void memos();
    void paradoxBlobs();
    void paradoxBlobFromShrunkFile();
    void largeMemos();
    void memosOneAfterAnother_data();
    void memosOneAfterAnother();
    void unendedMemoRuns();
    void deletedRecords();
    void truncatedTable();
    void strictStopsAtTheFirstLoss();
    void rowsStayInOrderAcrossBatches();
    void decodingFailureStopsTheRows_data();
    void decodingFailureStopsTheRows();
    void encryptedParadox();
    void cancel();
};

// The kind of each value column is what its PostgreSQL type holds, for every column of the
// sample tables and of tables with every type letter.
void TestRowReader::kindsAgreeWithSqlTypes() {
    // Some types are matched by their beginning, because a length, a precision or an identity
    // clause may follow. A type not listed gives Null, so a new type shows up as a mismatch
    // against a column of any other kind.
    auto kindOfType = [](const std::string& type) {
        if (type == "text" || type.starts_with("varchar"))
            return ValueKind::Text;
        if (type == "bytea")
            return ValueKind::Bytes;
        if (type.starts_with("numeric"))
            return ValueKind::Decimal;
        if (type == "integer" || type == "smallint" || type.starts_with("integer GENERATED"))
            return ValueKind::Integer;
        if (type == "double precision")
            return ValueKind::Double;
        if (type == "date")
            return ValueKind::Date;
        if (type == "time")
            return ValueKind::Time;
        if (type == "timestamp")
            return ValueKind::Timestamp;
        if (type == "boolean")
            return ValueKind::Boolean;
        return ValueKind::Null;
    };
    // The test macros return from this lambda and not from the test: after a mismatch the next
    // table is still looked at, and the test counts as failed all the same.
    auto checkTable = [&](const std::string& path) {
        TTable opened;
        opened.setTableName(path);
        try {
            opened.setActive(true);
        } catch (const EngineError&) {
            return;  // no table: nothing to agree on
        }
        opened.setActive(false);
        const TableFacts& facts = opened.Facts();
        const std::vector<ValueColumn> columns = valueColumns(facts);
        // Counts the value columns apart from the table's columns, because a system column has no
        // value column and would shift the pairs.
        qsizetype index = 0;
        for (const ColumnFacts& column : facts.columns) {
            if (column.system)
                continue;
            QVERIFY(index < static_cast<qsizetype>(columns.size()));
            const std::string type =
                sqlColumnType(column, facts.format, SqlDialect::PostgreSql).type;
            const ValueColumn& value = columns[static_cast<std::size_t>(index++)];
            if (value.kind != kindOfType(type))
                QFAIL(qPrintable(QString("%1 %2: %3 for %4")
                                     .arg(QString::fromStdString(path),
                                          QString::fromStdString(column.name),
                                          QString::number(static_cast<int>(value.kind)),
                                          QString::fromStdString(type))));
            // Types without parentheses, such as plain numeric, state no limits to compare with.
            if (value.kind == ValueKind::Decimal && type.find('(') != std::string::npos)
                QCOMPARE(QString::fromStdString(type),
                         QString("numeric(%1,%2)").arg(value.precision).arg(value.scale));
        }
        // The check inside the loop catches too few value columns, this one too many.
        QCOMPARE(index, static_cast<qsizetype>(columns.size()));
    };

    CheckFixture fixture;
    // The type letters each version is tried with; every letter becomes one column of the table
    // built below.
    const std::pair<std::uint8_t, const char*> letters[] = {
        {DbfBuilder::DBase3Memo, "CNFDLM"},
        {DbfBuilder::DBase4Memo, "CNFDLMBGP"},
        {DbfBuilder::Level7Memo, "CNDLMBI+O@"},
        {DbfBuilder::VisualFoxProVarchar, "CNFDLMBGIYTVQW"},
    };
    for (const auto& [version, types] : letters) {
        DbfBuilder builder;
        builder.version(version);
        for (const char* type = types; *type != '\0'; ++type) {
            const bool fixed = std::strchr("DLIYTB@O+", *type) != nullptr;
            builder.field(std::string("F") + *type, *type,
                          fixed ? (*type == 'D' || *type == 'T' || *type == 'B' || *type == 'Y' ||
                                           *type == '@' || *type == 'O'
                                       ? 8
                                       : (*type == 'L' ? 1 : 4))
                                : 10,
                          *type == 'N' ? 2 : 0);
        }
        const QString name = QString("V%1.DBF").arg(version);
        // No records are added, since the kinds follow from the column facts alone.
        fixture.write(name, bytesOf(builder.build()));
        checkTable(fixture.path(name));
    }
    ParadoxBuilder paradox;
    using P = ParadoxBuilder;
    for (const auto& [type, length] :
         QList<std::pair<std::uint8_t, std::uint8_t>>{{P::Alpha, 10},
                                                      {P::Date, 4},
                                                      {P::Short, 2},
                                                      {P::Long, 4},
                                                      {P::Money, 8},
                                                      {P::Number, 8},
                                                      {P::Logical, 1},
                                                      {P::Memo, 15},
                                                      {P::Binary, 10},
                                                      {P::FormattedMemo, 10},
                                                      {P::Ole, 10},
                                                      {P::Graphic, 10},
                                                      {P::Time, 4},
                                                      {P::Timestamp, 8},
                                                      {P::AutoIncrement, 4},
                                                      {P::Bcd, 3},
                                                      {P::Bytes, 5}})
        paradox.field(type, length, "F" + std::to_string(type));
    // The loop above named each column after its type number, so a mismatch message tells which
    // type it was.
    fixture.write("P.DB", bytesOf(paradox.build()));
    checkTable(fixture.path("P.DB"));
#ifdef TABULIX_CORPUS
    // Takes whatever has the extension of a table; a file the engine refuses is passed over inside
    // checkTable.
    QDirIterator corpus(TABULIX_CORPUS, {"*.dbf", "*.DBF", "*.db", "*.DB"}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (corpus.hasNext()) checkTable(QFile::encodeName(corpus.next()).toStdString());
#endif
}

void TestRowReader::xbaseValues_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<char>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("lost");

    // Leaving lost out means that the value must come through with nothing reported. A lost value
    // is expected as "null" together with its code.
    auto row = [](const char* name, int version, char type, int length, int decimals,
                  const QByteArray& stored, const QString& expected, const QString& lost = {}) {
        QTest::newRow(name) << version << type << length << decimals << stored << expected << lost;
    };
    row("text trimmed at the end only", DBase3, 'C', 8, 0, "  ab  \0\0", "text:  ab");
    // 5 + 11 + 8 = 24 bytes. Blanks and NULs at the end go, the two blanks inside stay, and NULs
    // used as padding are not reported as NUL in text.
    row("text padded with blanks and NULs", DBase3, 'C', 24, 0,
        QByteArray("x  yz") + QByteArray(11, ' ') + QByteArray(8, '\0'), "text:x  yz");
    // Blank text is an empty text and not null, unlike a blank number, date or logical further
    // down.
    row("text all blank", DBase3, 'C', 4, 0, "    ", "text:");
    row("text from the code page", DBase3, 'C', 2, 0, "\xE9\x80", "text:\u00E9\u20AC");
    // The size is given because a literal on its own would end at its first NUL.
    row("text holding NUL", DBase3, 'C', 3, 0, QByteArray("a\0b", 3), "null", "nul-in-text:1");
    // Runs of ASCII go eight bytes at a time, the rest byte by byte through the code page.
    row("long text from the code page", DBase3, 'C', 22, 0, "caf\xE9 au lait, cr\xE8me 1",
        "text:caf\u00E9 au lait, cr\u00E8me 1");
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, and a to f are such digits. The NUL stands after eight plain letters, behind a byte
    // that goes through the code page.
    row("text from the code page holding NUL", DBase3, 'C', 12, 0,
        QByteArray("\xE9"
                   "abcdefgh\0xy",
                   12),
        "null", "nul-in-text:1");
    // 0x81 is no character in Windows-1252, yet the NUL further on decides the code. The next case
    // has the same byte without a NUL and gets bad-text.
    row("NUL after a byte that is no character", DBase3, 'C', 14, 0,
        QByteArray("\x81"
                   "abcdefghij\0xy",
                   14),
        "null", "nul-in-text:1");
    row("a byte that is no character", DBase3, 'C', 12, 0, "abcdefghij\x81z", "null", "bad-text:1");
    row("number as stored", DBase3, 'N', 8, 2, "   12.50", "dec:12.50");
    // A missing whole part is written as 0, so that the decimal has a digit before its point.
    row("number with no whole part", DBase3, 'N', 5, 2, "  -.5", "dec:-0.5");
    // Leading zeros go, and no places are added up to the column's two: the text is "12" and not
    // "12.00".
    row("number with leading zeros", DBase3, 'N', 5, 2, "00012", "dec:12");
    row("number with a point and no places", DBase3, 'N', 4, 0, " 12.", "dec:12");
    row("number with a plus", DBase3, 'N', 5, 0, "  +17", "dec:17");
    // 9007199254740993 is 2^53 + 1, which a double would round to ...992; it passes because the
    // digits are kept as text.
    row("wide number, no double", DBase3, 'N', 16, 0, "9007199254740993", "dec:9007199254740993");
    row("number with exponent", DBase3, 'F', 10, 0, "  1.25E+03", "dec:1250");
    // 12.5e-4 is 0.00125, exactly the five places this column has. The next case gives the same
    // number to a column without places, where it is lost and not rounded.
    row("number with small exponent", DBase3, 'F', 10, 5, "   12.5e-4", "dec:0.00125");
    row("number with exponent, more places than its column", DBase3, 'F', 10, 0, "   12.5e-4",
        "null", "number-range:1");
    // The exponent says nothing about a zero; in the next case the minus sign and the places go as
    // well.
    row("zero with exponent", DBase3, 'F', 10, 0, "     0e5", "dec:0");
    row("zeros with exponent", DBase3, 'F', 10, 0, "  -0.00E3", "dec:0");
    row("number blank", DBase3, 'N', 5, 0, "     ", "null");
    // The second character is the letter O and not a zero.
    row("number damaged", DBase3, 'N', 5, 2, "8O.00", "null", "bad-number:1");
    // Five whole digits do not fit a width of 5 of which two are places, although the characters
    // fill the field exactly.
    row("number too wide for its column", DBase3, 'N', 5, 2, "12345", "null", "number-range:1");
    // One place too many is reported as lost; the value is not rounded to 1.3 or cut to 1.2.
    row("number with more decimals than its column", DBase3, 'N', 6, 1, "  1.25", "null",
        "number-range:1");
    row("date", DBase3, 'D', 8, 0, "20240229", "date:2024-02-29");
    row("date before 1970", DBase3, 'D', 8, 0, "19000101", "date:1900-01-01");
    row("date blank", DBase3, 'D', 8, 0, "        ", "null");
    // Eight zeros count as an empty date and are not reported, while year 0 with a real month and
    // day, below, is a bad date.
    row("date of zeros", DBase3, 'D', 8, 0, "00000000", "null");
    // 2023 has no 29 February; the same day in 2024 is accepted above.
    row("date that does not exist", DBase3, 'D', 8, 0, "20230229", "null", "bad-date:1");
    row("last day of a long month", DBase3, 'D', 8, 0, "99991231", "date:9999-12-31");
    row("date of year 0", DBase3, 'D', 8, 0, "00000115", "null", "bad-date:1");
    row("date of month 13", DBase3, 'D', 8, 0, "20231301", "null", "bad-date:1");
    row("date of day 0", DBase3, 'D', 8, 0, "20230100", "null", "bad-date:1");
    // A blank inside the digits makes the whole date bad; it is not read as 0.
    row("date with a blank inside", DBase3, 'D', 8, 0, "2023 101", "null", "bad-date:1");
    row("logical Y", DBase3, 'L', 1, 0, "Y", "true");
    row("logical t", DBase3, 'L', 1, 0, "t", "true");
    row("logical n", DBase3, 'L', 1, 0, "n", "false");
    // A question mark or a blank stands for "not known" and gives null without a loss; any other
    // letter that is not a yes or no, such as X, is reported.
    row("logical unknown", DBase3, 'L', 1, 0, "?", "null");
    row("logical blank", DBase3, 'L', 1, 0, " ", "null");
    row("logical damaged", DBase3, 'L', 1, 0, "X", "null", "bad-logical:1");
    row("Visual FoxPro integer", Vfp, 'I', 4, 0, little(static_cast<std::uint32_t>(-5), 4),
        "int:-5");
    // The integer counts ten-thousandths: 12345678 is 1234.5678.
    row("currency", Vfp, 'Y', 8, 4, little(12345678, 8), "dec:1234.5678");
    // -1 checks that the zeros between the point and the digit, and the sign, are written for a
    // value below one.
    row("currency below zero", Vfp, 'Y', 8, 4, little(static_cast<std::uint64_t>(-1), 8),
        "dec:-0.0001");
    // The least 64-bit integer has no positive counterpart in its own type, so decoding must not
    // simply negate it before writing the digits.
    row("currency at its least", Vfp, 'Y', 8, 4, little(std::uint64_t{1} << 63, 8),
        "dec:-922337203685477.5808");
    row("Visual FoxPro double", Vfp, 'B', 8, 2, little(std::bit_cast<std::uint64_t>(4.56), 8),
        "double:4.56");
    // Neither NaN nor infinity is a number a column can keep, so both come back as null and are
    // reported.
    for (const auto& [name, number] :
         {std::pair{"Visual FoxPro double NaN", std::numeric_limits<double>::quiet_NaN()},
          std::pair{"Visual FoxPro double infinite", -std::numeric_limits<double>::infinity()}})
        row(name, Vfp, 'B', 8, 2, little(std::bit_cast<std::uint64_t>(number), 8), "null",
            "bad-number:1");
    // Two integers, low byte first: the Julian day, then the milliseconds since midnight. One day
    // past the epoch is 1970-01-02, and 3723004 is 01:02:03.004.
    row("Visual FoxPro date and time", Vfp, 'T', 8, 0,
        little(EpochJulianDay + 1, 4) + little(3723004, 4), "ts:1970-01-02+3723004");
    row("Visual FoxPro date and time empty", Vfp, 'T', 8, 0, QByteArray(8, '\0'), "null");
    // 86400000 is one past the last millisecond of a day; it is reported and not carried into the
    // next day.
    row("Visual FoxPro date and time damaged", Vfp, 'T', 8, 0,
        little(EpochJulianDay, 4) + little(86400000, 4), "null", "bad-timestamp:1");
    // Nothing is trimmed or converted: the NUL, the blank (20) and the byte FF all come back.
    row("binary character column", Vfp, 'Q', 4, 0, QByteArray("a\0 \xFF", 4), "bytes:610020ff");
    row("level 7 integer", Level7, 'I', 4, 0, sortableLong(-7, 4), "int:-7");
    row("level 7 autoincrement", Level7, '+', 4, 0, sortableLong(42, 4), "int:42");
    row("level 7 double", Level7, 'O', 8, 0, sortableDouble(-2.5), "double:-2.5");
    // Infinity is caught after the sortable form has been undone, just as in the plain doubles
    // above.
    row("level 7 double infinite", Level7, 'O', 8, 0,
        sortableDouble(std::numeric_limits<double>::infinity()), "null", "bad-number:1");
    // Here the double is stored with its bits as they are, high byte first, and not through
    // sortableDouble as for type O. Ten days and 1500 ms past the start of 1970 give 1970-01-11
    // and 1500.
    row("level 7 timestamp", Level7, '@', 8, 0,
        big(std::bit_cast<std::uint64_t>(YearOneMilliseconds + 86400000.0 * 10 + 1500), 8),
        "ts:1970-01-11+1500");
}

void TestRowReader::xbaseValues() {
    QFETCH(int, version);
    QFETCH(char, type);
    QFETCH(int, length);
    QFETCH(int, decimals);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    QFETCH(QString, lost);

    DbfBuilder builder;
    builder.version(static_cast<std::uint8_t>(version))
        .languageDriver(0x03)  // Windows-1252
        .field("V", type, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(decimals));
    // toStdString takes the size along, so NULs inside the stored bytes reach the record.
    builder.addRecord(stored.toStdString());
    Read read;
    readTable(read, "T.DBF", bytesOf(builder.build()));
    QCOMPARE(read.rows.values, QList<QStringList>{{expected}});
    QCOMPARE(lostSummary(read.result), lost);
    // A row whose value was lost is still handed on and counted.
    QCOMPARE(read.result.rows, 1U);
}

void TestRowReader::paradoxValues_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("lost");

    auto row = [](const char* name, int type, int length, const QByteArray& stored,
                  const QString& expected, const QString& lost = {}) {
        QTest::newRow(name) << type << length << stored << expected << lost;
    };
    using P = ParadoxBuilder;
    row("alpha", P::Alpha, 6, QByteArray("ab \0\0\0", 6), "text:ab");
    // Paradox text ends at its first NUL and what follows is ignored, where a NUL inside dBASE
    // text makes the value lost.
    row("alpha ends at its NUL", P::Alpha, 6, QByteArray("ab\0zz\0", 6), "text:ab");
    row("alpha from the code page", P::Alpha, 2, "\xE9\x80", "text:\u00E9\u20AC");
    // An empty Paradox text is null, unlike the blank dBASE text, which is an empty string.
    row("alpha empty", P::Alpha, 4, QByteArray(4, '\0'), "null");
    // 738945 - 719163 = 19782 days after 1970-01-01, which is 2024-02-29.
    row("date", P::Date, 4, sortableLong(738945, 4), "date:2024-02-29");
    row("date empty", P::Date, 4, QByteArray(4, '\0'), "null");
    // Days start at 1, so a negative number is no date; zero bytes throughout, as in the case
    // before, mean empty.
    row("date out of range", P::Date, 4, sortableLong(-3, 4), "null", "bad-date:1");
    row("time", P::Time, 4, sortableLong(3723004, 4), "time:3723004");
    // The last time of a day is 86399999.
    row("time past a day", P::Time, 4, sortableLong(86400000, 4), "null", "bad-time:1");
    row("timestamp", P::Timestamp, 8, sortableDouble(YearOneMilliseconds + 86400000.0 + 7),
        "ts:1970-01-02+7");
    // The high bit marks a stored value, as in the integers: 0x81 is true and 0x80 false. 0x05
    // lacks it and is lost.
    row("logical true", P::Logical, 1, "\x81", "true");
    row("logical false", P::Logical, 1, "\x80", "false");
    row("logical damaged", P::Logical, 1, "\x05", "null", "bad-logical:1");
    row("short", P::Short, 2, sortableLong(-300, 2), "int:-300");
    row("long", P::Long, 4, sortableLong(2000000000, 4), "int:2000000000");
    row("autoincrement", P::AutoIncrement, 4, sortableLong(12, 4), "int:12");
    row("number", P::Number, 8, sortableDouble(0.1), "double:0.1");
    row("number empty", P::Number, 8, QByteArray(8, '\0'), "null");
    // Money is stored as a double but handed on as a decimal, in the digits one would write:
    // -12.35.
    row("money", P::Money, 8, sortableDouble(-12.35), "dec:-12.35");
    // Written without an exponent, however long the number gets.
    row("money written out in full", P::Money, 8, sortableDouble(1e20),
        "dec:100000000000000000000");
    // BCD: sign and places (0x80 positive, 2 places), then 32 digits a nibble each.
    row("bcd", P::Bcd, 2, "\x82" + QByteArray(13, '\0') + QByteArray::fromHex("123405"),
        "dec:1234.05");
    // Below zero the first byte lacks 0x80 and each digit is stored as 15 minus itself: 1 is e, 2
    // is d, 0 is f and 5 is a, so "edcbfa" reads 123405, and two places make it 1234.05. The
    // column's length, 2, is its number of places; the field takes 17 bytes.
    row("bcd below zero", P::Bcd, 2,
        "\x02" + QByteArray(13, '\xFF') + QByteArray::fromHex("edcbfa"), "dec:-1234.05");
    // The leading zero byte is part of the value and must not be taken for an empty field.
    row("bytes", P::Bytes, 3, QByteArray("\x00\x01\x02", 3), "bytes:000102");
}

void TestRowReader::paradoxValues() {
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    QFETCH(QString, lost);

    Read read;
    // The table has one column, so the stored bytes are the whole record.
    readTable(read, "T.DB",
              paradoxTable({{static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(length)}},
                           {stored}));
    QCOMPARE(read.rows.values, QList<QStringList>{{expected}});
    QCOMPARE(lostSummary(read.result), lost);
}

void TestRowReader::nullFlagsAndVarchar() {
    // NAME V(10) nullable: length bit 0, null bit 1; WHEN T nullable: null bit 2.
    auto table = [](const QByteArray& name, char flags) {
        DbfBuilder builder;
        builder.version(DbfBuilder::VisualFoxProVarchar)
            .field("NAME", 'V', 10, 0, DbfBuilder::Nullable)
            .field("WHEN", 'T', 8, 0, DbfBuilder::Nullable)
            .field("_NullFlags", '0', 1, 0, DbfBuilder::SystemColumn | DbfBuilder::BinaryColumn);
        // The record is 10 bytes of NAME, 8 of WHEN and the flag byte last. WHEN is midnight of
        // 1970-01-01, so a row shows whether a fault in NAME spills over to it.
        builder.addRecord((name.leftJustified(10, ' ') + little(EpochJulianDay, 4) + little(0, 4) +
                           QByteArray(1, flags))
                              .toStdString());
        return bytesOf(builder.build());
    };
    // With the length bit clear the value fills all ten bytes, and its last byte, "!", is text and
    // not a length.
    Read full;
    readTable(full, "T.DBF", table("full text!", 0));
    QCOMPARE(full.rows.values, (QList<QStringList>{{"text:full text!", "ts:1970-01-01+0"}}));

    // The length byte, last in the value, counts what is used: blanks kept inside it.
    Read shorter;
    // Length 4 takes in "ab" and two blanks; the blanks are then trimmed like those at the end of
    // other text. The NULs between the used part and the length byte do not count as NUL in text.
    readTable(shorter, "T.DBF", table(QByteArray("ab  ") + QByteArray(5, '\0') + "\x04", 1));
    QCOMPARE(shorter.rows.values, (QList<QStringList>{{"text:ab", "ts:1970-01-01+0"}}));

    Read nulls;
    // Bits 1 and 2 are set. Both columns hold usable bytes, but the flags decide and give null
    // without a loss.
    readTable(nulls, "T.DBF", table("whatever", 2 | 4));
    QCOMPARE(nulls.rows.values, (QList<QStringList>{{"null", "null"}}));

    Read badLength;
    // Length 10 cannot be right: the length byte itself takes the last of the ten bytes, which
    // leaves nine. NAME is lost, while WHEN in the same row is kept.
    readTable(badLength, "T.DBF", table(QByteArray(9, 'x') + "\x0A", 1));
    QCOMPARE(badLength.rows.values, (QList<QStringList>{{"null", "ts:1970-01-01+0"}}));
    QCOMPARE(lostSummary(badLength.result), QString("varchar-length:1"));
}

void TestRowReader::memos_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("memoName");
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<QByteArray>("pointer");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("lost");

    // Block 0 is the header with the next free block, 3; the memos stand in blocks 1 and 2 of 512
    // bytes, each ended by two 0x1A bytes.
    const QByteArray dbt3 = padded(little(3, 4), 512) + padded("first\x1A\x1A", 512) +
                            padded("caf\xE9 au lait\r\n\x1A\x1A", 512);
    // dBASE IV: a block size of 1024 at 20; the length counts the 8 bytes before the text.
    const QByteArray dbt4 =
        padded(padded(little(2, 4), 20) + little(1024, 2), 1024) +
        padded(QByteArray("\xFF\xFF\x08\x00", 4) + little(8 + 5, 4) + "hello, then junk", 1024);
    // FoxPro: 64-byte blocks from 512; type (1 text, 0 picture) and length high byte first.
    const QByteArray fpt = padded(big(11, 4) + QByteArray(2, '\0') + big(64, 2), 512) +
                           padded(big(1, 4) + big(5, 4) + "notes", 64) +
                           padded(big(1, 4) + big(3, 4) + QByteArray("a\0b", 3), 64) +
                           padded(big(1, 4) + big(6, 4) + QByteArray("end\r\n\0", 6), 64);
    QTest::newRow("dBASE III, first memo")
        << int(DbfBuilder::DBase3Memo) << 0 << "T.DBT" << dbt3 << QByteArray("1") << "text:first"
        << "";
    QTest::newRow("dBASE III, from the code page")
        << int(DbfBuilder::DBase3Memo) << 0 << "T.DBT" << dbt3 << QByteArray("2")
        << "text:caf\u00E9 au lait\r\n"
        << "";
    // A blank pointer means that the record has no memo, which is not a loss.
    QTest::newRow("dBASE III, no memo")
        << int(DbfBuilder::DBase3Memo) << 0 << "T.DBT" << dbt3 << QByteArray("") << "null"
        << "";
    // 99 * 512 = 50688, while the file has 1536 bytes.
    QTest::newRow("dBASE III, pointer past the file")
        << int(DbfBuilder::DBase3Memo) << 0 << "T.DBT" << dbt3 << QByteArray("99") << "null"
        << "memo-outside:1";
    QTest::newRow("dBASE III, pointer not a number")
        << int(DbfBuilder::DBase3Memo) << 0 << "T.DBT" << dbt3 << QByteArray("1x") << "null"
        << "memo-pointer:1";
    // 5000 bytes of text run to the end of the file without an end mark. The memo is lost, and the
    // text before the end is not handed on as if it were whole.
    QTest::newRow("dBASE III, no end mark")
        << int(DbfBuilder::DBase3Memo) << 0 << "T.DBT"
        << padded(little(2, 4), 512) + QByteArray(5000, 'x') << QByteArray("1") << "null"
        << "memo-length:1";
    // The empty name makes readTable write no memo file.
    QTest::newRow("dBASE III, memo file missing")
        << int(DbfBuilder::DBase3Memo) << 0 << "" << QByteArray() << QByteArray("1") << "null"
        << "memo-missing:1";
    // The stated length is 13, of which 8 are the memo's own head, so five bytes are text: "hello"
    // and nothing of the junk behind it. Block 1 starts at 1024, the size the header states, and
    // not at 512.
    QTest::newRow("dBASE IV, stated length and block size")
        << int(DbfBuilder::DBase4Memo) << 0 << "T.DBT" << dbt4 << QByteArray("1") << "text:hello"
        << "";
    // Pointers count in blocks of 64 bytes from the start of the file, so 8 is byte 512, the first
    // one after the header.
    QTest::newRow("FoxPro text") << int(DbfBuilder::FoxPro2Memo) << 0 << "T.FPT" << fpt
                                 << QByteArray("8") << "text:notes"
                                 << "";
    QTest::newRow("FoxPro text holding NUL")
        << int(DbfBuilder::FoxPro2Memo) << 0 << "T.FPT" << fpt << QByteArray("9") << "null"
        << "nul-in-text:1";
    // The stated six bytes include a NUL at the end, which is dropped; the line end before it
    // belongs to the text.
    QTest::newRow("FoxPro text, NUL padding trimmed")
        << int(DbfBuilder::FoxPro2Memo) << 0 << "T.FPT" << fpt << QByteArray("10") << "text:end\r\n"
        << "";
    // The same memo that is lost as text is kept whole when the column is binary. Its pointer is a
    // four-byte integer and not digits.
    QTest::newRow("Visual FoxPro binary memo, bytes as stored")
        << int(DbfBuilder::VisualFoxPro) << int(DbfBuilder::BinaryColumn) << "T.FPT" << fpt
        << little(9, 4) << "bytes:610062"
        << "";
}

void TestRowReader::memos() {
    QFETCH(int, version);
    QFETCH(int, flags);
    QFETCH(QString, memoName);
    QFETCH(QByteArray, memo);
    QFETCH(QByteArray, pointer);
    QFETCH(QString, expected);
    QFETCH(QString, lost);

    // Visual FoxPro keeps the pointer as four bytes, which must go in unchanged; the others keep
    // ten characters, aligned to the right.
    const bool binary = version == DbfBuilder::VisualFoxPro;
    DbfBuilder builder;
    builder.version(static_cast<std::uint8_t>(version))
        .languageDriver(0x03)
        .field("NOTE", 'M', binary ? 4 : 10, 0, static_cast<std::uint8_t>(flags));
    builder.addRecord((binary ? pointer : pointer.rightJustified(10, ' ')).toStdString());
    Read read;
    readTable(read, "T.DBF", bytesOf(builder.build()), memoName, memo);
    // Compared before the value, so that a failure shows the code of an unexpected loss and not
    // just "null".
    QCOMPARE(lostSummary(read.result), lost);
    QCOMPARE(read.rows.values, QList<QStringList>{{expected}});
}

void TestRowReader::paradoxBlobs() {
    // A memo with a leader of 5 and a binary blob with none; the file holds one blob of its own
    // block (type 2) and one block of small blobs (type 3, slot 0 at 0x150).
    QByteArray mb(4096, '\0');
    // The blob's head takes nine bytes: the type, the block's size in units of 4 KiB, the length
    // 12 and a number. Its text therefore starts at 4096 + 9.
    mb += padded("\x02" + little(1, 2) + little(12, 4) + little(1, 2) + "twelve bytes", 4096);
    QByteArray small(4096, '\0');
    small[0] = '\x03';
    // Slot 0 stands at byte 12 and takes five bytes. Its first byte, 0x15, counts in steps of 16:
    // 0x15 * 16 = 0x150, where "xyz" is put.
    put(small, 12, QByteArray("\x15\x01\x00\x00\x03", 5));  // at 0x150, 1 part of 16, 3 bytes
    put(small, 0x150, "xyz");
    mb += small;
    // Ten bytes. The low byte of offset tells the slot and the rest the block: 0x2000 is slot 0 of
    // the block at 0x2000, while FF in 0x10FF means that the blob has the block at 0x1000 to
    // itself.
    auto pointer = [](std::uint32_t offset, std::uint32_t length) {
        return little(offset, 4) + little(length, 4) + little(1, 2);
    };
    // The first memo has 5 bytes and fits its leader, so the record alone is enough. The second
    // has 12, so its text comes from the blob and not from the leader "twelv". The third points
    // past the file and is lost; the leader "junk!" is not offered in its place. A binary pointer
    // of length 0 is null, not a loss.
    const QList<QByteArray> records = {
        "short" + pointer(0, 5) + pointer(0, 0),
        "twelv" + pointer(0x10FF, 12) + pointer(0x2000, 3),
        "junk!" + pointer(0x9000FF, 40) + pointer(0, 0),
    };
    Read read;
    readTable(read, "T.DB",
              paradoxTable({{ParadoxBuilder::Memo, 15}, {ParadoxBuilder::Binary, 10}}, records),
              "T.MB", mb);
    QCOMPARE(read.rows.values,
             (QList<QStringList>{
                 {"text:short", "null"}, {"text:twelve bytes", "bytes:78797a"}, {"null", "null"}}));
    QCOMPARE(lostSummary(read.result), QString("memo-outside:1"));
}

TableFacts openedFacts(const CheckFixture& fixture, const QString& name) {
    TTable opened;
    opened.setTableName(fixture.path(name));
    opened.setActive(true);
    opened.setActive(false);
    // Returned by value, since the table it comes from ends here.
    return opened.Facts();
}

// A memo file that became shorter after its size was taken: reads stop where its bytes do.
class ShrunkSource final : public CheckSource {
public:
    // statedSize may be more than bytes holds; that gap is what the tests use.
    ShrunkSource(const QByteArray& bytes, std::uint64_t statedSize)
        : m_bytes(bytes), m_statedSize(statedSize) {}
    std::uint64_t size() const override { return m_statedSize; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Has to come before the subtraction below, which would wrap round for an offset past the
        // end.
        if (offset >= static_cast<std::uint64_t>(m_bytes.size()))
            return 0;
        const auto count = std::min<std::uint64_t>(out.size(), m_bytes.size() - offset);
        std::memcpy(out.data(), m_bytes.constData() + offset, count);
        return count;
    }

private:
    QByteArray m_bytes;
    std::uint64_t m_statedSize;
};

void TestRowReader::paradoxBlobFromShrunkFile() {
    QByteArray mb(4096, '\0');
    mb += padded("\x02" + little(1, 2) + little(12, 4) + little(1, 2) + "twelve bytes", 4096);
    const QByteArray table = paradoxTable(
        {{ParadoxBuilder::Memo, 15}}, {"twelv" + little(0x10FF, 4) + little(12, 4) + little(1, 2)});
    CheckFixture fixture;
    fixture.write("T.DB", table);
    fixture.write("T.MB", mb);

    // The blob's block header is still there, its text is cut after five bytes.
    MemorySource tableSource(std::span(reinterpret_cast<const std::uint8_t*>(table.constData()),
                                       static_cast<std::size_t>(table.size())));
    // Nine bytes of head and five of text are left, while the size still covers the whole file, so
    // the pointer looks good until the bytes are read.
    ShrunkSource memo(mb.first(4096 + 9 + 5), static_cast<std::uint64_t>(mb.size()));
    Collected rows;
    const RowReadResult result =
        readRowSources(openedFacts(fixture, "T.DB"), tableSource, &memo, {}, rows);
    QCOMPARE(rows.values, QList<QStringList>{{"null"}});
    // The five bytes that could be read are not handed on as a value.
    QCOMPARE(lostSummary(result), QString("memo-length:1"));
}

// How much decoded text each handing-on holds at most.
class TextBytes final : public RowSink {
public:
    // Adds up the text of all values in one batch, since it is the batch as a whole that must stay
    // small in memory.
    void rows(const RowBatchView& batch) override {
        std::size_t bytes = 0;
        for (const FieldValue& value : batch.values) {
            bytes += value.text.size();
            if (value.kind == ValueKind::Text)
                lengths << value.text.size();
        }
        largest = std::max(largest, bytes);
    }
    std::size_t largest = 0;
    QList<std::size_t> lengths;
};

void TestRowReader::largeMemos() {
    // FoxPro: 64-byte blocks from 512, a text memo of 1 MiB at block 8 that every record names.
    constexpr std::uint32_t MemoBytes = 1U << 20;
    const QByteArray header = padded(big(11, 4) + QByteArray(2, '\0') + big(64, 2), 512);
    // The header is 512 bytes, so the memo begins at block 512 / 64 = 8, the number in each record
    // below.
    const QByteArray fpt = header + big(1, 4) + big(MemoBytes, 4) + QByteArray(MemoBytes, 'm');
    constexpr int Records = 40;
    DbfBuilder builder;
    builder.version(DbfBuilder::FoxPro2Memo).languageDriver(0x03).field("NOTE", 'M', 10);
    // Forty records naming a memo of 1 MiB would make 40 MiB if they all went into one batch.
    for (int i = 0; i < Records; ++i) builder.addRecord("         8");
    const QByteArray table = bytesOf(builder.build());

    CheckFixture fixture;
    fixture.write("T.DBF", table);
    fixture.write("T.FPT", fpt);
    const TableFacts facts = openedFacts(fixture, "T.DBF");
    TextBytes shared;
    QCOMPARE(readRows(facts, {}, shared).rows, std::uint64_t{Records});
    // Each record must get the full memo although the rows are handed on in parts.
    QCOMPARE(shared.lengths, QList<std::size_t>(Records, MemoBytes));
    // A part may be passed by the one memo that crosses PartTextBytes, but not by a second.
    QVERIFY2(shared.largest <= PartTextBytes + MemoBytes, QByteArray::number(shared.largest));

    // A memo that states more than a row keeps is lost before anything is read for it.
    const std::uint64_t tooLong = MaxValueBytes + 1;
    // Only 520 bytes stand behind a stated size that has room for the whole memo. The pointer and
    // length therefore agree with the file, and it is the limit on a value that refuses the memo.
    ShrunkSource memo(header + big(1, 4) + big(static_cast<std::uint32_t>(tooLong), 4),
                      512 + 8 + tooLong);
    MemorySource tableSource(std::span(reinterpret_cast<const std::uint8_t*>(table.constData()),
                                       static_cast<std::size_t>(table.size())));
    Collected one;
    const RowReadResult lost = readRowSources(facts, tableSource, &memo, {}, one);
    // The loss costs the value and not the row: all forty rows still arrive.
    QCOMPARE(one.values, QList<QStringList>(Records, QStringList{"null"}));
    QCOMPARE(lostSummary(lost), QString("value-too-long:%1").arg(Records));
}

// Counts the reads made of a memo file held in memory.
class CountedSource final : public CheckSource {
public:
    // Hands out the bytes as they are; what matters is the number of calls in reads.
    explicit CountedSource(const QByteArray& bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return static_cast<std::uint64_t>(m_bytes.size()); }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Counted before the check of the end, so a call that gets nothing counts as well.
        ++reads;
        if (offset >= size())
            return 0;
        const auto count = std::min<std::uint64_t>(out.size(), size() - offset);
        std::memcpy(out.data(), m_bytes.constData() + offset, count);
        return count;
    }
    int reads = 0;

private:
    QByteArray m_bytes;
};

void TestRowReader::memosOneAfterAnother_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("memoName");
    QTest::newRow("dBASE III: to the end mark") << int(DbfBuilder::DBase3Memo) << "T.DBT";
    QTest::newRow("dBASE IV: stated lengths") << int(DbfBuilder::DBase4Memo) << "T.DBT";
    QTest::newRow("FoxPro: stated lengths") << int(DbfBuilder::FoxPro2Memo) << "T.FPT";
}

void TestRowReader::memosOneAfterAnother() {
    // Memos of many lengths one after another, some across the memo file's read windows and one
    // longer than a window, the records naming them in order, then some again out of order:
    // every memo its own text, and the file read in few pieces, not once or twice a memo.
    QFETCH(int, version);
    QFETCH(QString, memoName);
    constexpr int Memos = 900;
    constexpr std::uint64_t Block = 512;
    const bool fox = version == DbfBuilder::FoxPro2Memo;
    QByteArray memo = fox ? padded(big(0, 4) + QByteArray(2, '\0') + big(Block, 2), 512)
                          : padded(little(0, 4), 512);
    QList<std::uint64_t> blocks;
    QList<QString> texts;
    for (int i = 0; i < Memos; ++i) {
        // The memo in the middle has 1.5 MiB; the others run from 1 to 3000 letters in jumps of
        // 397, so that their ends fall in many places within a block.
        const qsizetype length = i == Memos / 2 ? (qsizetype{3} << 20) / 2 : (i * 397) % 3000 + 1;
        // The number in front makes each text unique, so a memo read for the wrong record cannot
        // pass. The letter alone would repeat every 26 memos.
        QByteArray text = QByteArray::number(i) + ":";
        text += QByteArray(length, static_cast<char>('a' + i % 26));
        // Every piece before was filled up to a multiple of 512, so the division is exact and
        // gives the block where the next memo will start.
        blocks << static_cast<std::uint64_t>(memo.size()) / Block;
        texts << "text:" + QString::fromLatin1(text);
        if (version == DbfBuilder::DBase3Memo)
            memo += padded(text + "\x1A\x1A", Block);
        else if (version == DbfBuilder::DBase4Memo)
            memo += padded(QByteArray("\xFF\xFF\x08\x00", 4) + little(8 + text.size(), 4) + text,
                           Block);
        else
            memo += padded(big(1, 4) + big(text.size(), 4) + text, Block);
    }
    QList<int> order(Memos);
    std::iota(order.begin(), order.end(), 0);
    // Goes back from the last memo in steps of 7: 899, 892, 885 and so on. These records name
    // memos that lie behind the place last read.
    for (int i = Memos - 1; i >= 0; i -= 7) order << i;

    DbfBuilder builder;
    builder.version(static_cast<std::uint8_t>(version)).languageDriver(0x03).field("NOTE", 'M', 10);
    for (const int i : order)
        builder.addRecord(QByteArray::number(blocks[i]).rightJustified(10, ' ').toStdString());
    const QByteArray table = bytesOf(builder.build());
    CheckFixture fixture;
    fixture.write("T.DBF", table);
    fixture.write(memoName, memo);
    MemorySource tableSource(std::span(reinterpret_cast<const std::uint8_t*>(table.constData()),
                                       static_cast<std::size_t>(table.size())));
    CountedSource memoSource(memo);
    Collected rows;
    const RowReadResult result =
        readRowSources(openedFacts(fixture, "T.DBF"), tableSource, &memoSource, {}, rows);
    // Nothing may be lost, also where a memo lies across the edge of a piece or an end mark is
    // split by it.
    QCOMPARE(lostSummary(result), QString());
    QCOMPARE(rows.values.size(), order.size());
    for (qsizetype r = 0; r < order.size(); ++r)
        if (rows.values[r] != QStringList{texts[order[r]]})
            QFAIL(qPrintable(QString("record %1 holds %2 for memo %3")
                                 .arg(r + 1)
                                 .arg(rows.values[r].join(' ').left(40))
                                 .arg(order[r])));
    // Fewer than 900 / 4 = 225 calls for over a thousand records: reads have to be shared among
    // neighbouring memos.
    QVERIFY2(memoSource.reads < Memos / 4, QByteArray::number(memoSource.reads));
}

void TestRowReader::deletedRecords() {
    DbfBuilder builder;
    builder.field("N", 'N', 3);
    builder.addRecord("  1").addRecord("  2").addRecord("  3");
    QByteArray table = bytesOf(builder.build());
    // A record is the flag byte and three digits, 4 bytes, so the flags of records 2 and 3 stand 4
    // and 8 bytes after the first.
    const auto first = static_cast<qsizetype>(builder.headerBytes());
    table[first + 4] = '*';  // record 2 deleted
    table[first + 8] = '#';  // record 3: a flag that is neither, kept as live

    Read skipped;
    readTable(skipped, "T.DBF", table);
    // Records keep their number in the table: the row after the skipped one is 3, not 2.
    QCOMPARE(skipped.rows.records, (QList<std::uint64_t>{1, 3}));
    QCOMPARE(skipped.rows.values, (QList<QStringList>{{"dec:1"}, {"dec:3"}}));
    QCOMPARE(skipped.result.deleted, 1U);
    QCOMPARE(skipped.result.rows, 2U);
    // The odd flag is reported even though its row is kept.
    QCOMPARE(lostSummary(skipped.result), QString("deletion-flag:1"));

    Read kept;
    RowReadOptions options;
    options.includeDeleted = true;
    // The same table again: the deleted record now arrives in its place, marked, and with its
    // value decoded.
    readTable(kept, "T.DBF", table, {}, {}, options);
    QCOMPARE(kept.rows.records, (QList<std::uint64_t>{1, 2, 3}));
    QCOMPARE(kept.rows.deleted, (QList<bool>{false, true, false}));
    QCOMPARE(kept.rows.values[1], QStringList{"dec:2"});
}

void TestRowReader::truncatedTable() {
    DbfBuilder builder;
    builder.field("N", 'N', 3);
    for (int i = 1; i <= 5; ++i) builder.addRecord(std::to_string(100 + i));
    QByteArray table = bytesOf(builder.build());
    // Seven bytes go, which leaves "*" or blank and one digit of record 4.
    table.chop(1 + 4 + 2);  // the end mark, record 5 and half of record 4
    Read read;
    readTable(read, "T.DBF", table);
    // The half record is not handed on, not even as a shortened number, and the gap against the
    // stated count is reported once.
    QCOMPARE(read.rows.values, (QList<QStringList>{{"dec:101"}, {"dec:102"}, {"dec:103"}}));
    QCOMPARE(lostSummary(read.result), QString("record-count:1"));
}

void TestRowReader::strictStopsAtTheFirstLoss() {
    DbfBuilder builder;
    builder.field("D", 'D', 8);
    // The counter starts at 0, so the bad date of month 13 is in record 4322.
    for (int i = 0; i < 5000; ++i) builder.addRecord(i == 4321 ? "20231301" : "20240101");
    // A second bad date further on: the exception must name the earlier one, even if a later batch
    // was decoded sooner.
    builder.addRecord("2023XX01");
    RowReadOptions options;
    options.strict = true;
    Read read;
    try {
        readTable(read, "T.DBF", bytesOf(builder.build()), {}, {}, options);
        QFAIL("no stop at the lost value");
    } catch (const RowValueLost& lost) {
        // The example carries enough to find the value: its record number, counted from 1, its
        // column and the bytes as stored.
        QCOMPARE(lost.code, std::string("bad-date"));
        QCOMPARE(lost.example.record, 4322U);
        QCOMPARE(lost.example.column, std::string("D"));
        QCOMPARE(lost.example.bytes, std::string("20231301"));
    }
    // Nothing of the batch holding the loss was handed on.
    QVERIFY(read.rows.records.size() < 4321);
}

void TestRowReader::rowsStayInOrderAcrossBatches() {
    // Many batches, several in flight at once: every row once, in record order, its own values.
    // In the second half every other row has no number and no date, where the rows of earlier
    // batches in the same storage had both: none of theirs may show through.
    DbfBuilder builder;
    builder.field("N", 'N', 7).field("T", 'C', 30).field("D", 'D', 8);
    constexpr int Records = 40000;
    // From record 20002 on, every even record has neither number nor date.
    auto blank = [](int i) { return i > Records / 2 && i % 2 == 0; };
    auto date = [](int i) {
        // Days stop at 28, so each combination is a real date. Record 1 gets 19010202, and a date
        // comes back only after 2100 records, so a row from a nearby batch would not match.
        return QString::asprintf("%04d%02d%02d", 1900 + i % 100, 1 + i % 12, 1 + i % 28);
    };
    for (int i = 1; i <= Records; ++i) {
        const QString number = blank(i) ? QString() : QString::number(i);
        // 7 + 30 + 8 characters, the widths of the three columns.
        builder.addRecord((number.rightJustified(7, ' ') +
                           QString("row %1").arg(i).leftJustified(30) +
                           (blank(i) ? QString(8, ' ') : date(i)))
                              .toStdString());
    }
    Read read;
    readTable(read, "T.DBF", bytesOf(builder.build()));
    // With few batches the storage would hardly be used twice and the test would prove little.
    QVERIFY(read.rows.batches > 4);
    QCOMPARE(read.rows.values.size(), Records);
    for (int i = 0; i < Records; ++i) {
        const int record = i + 1;
        const QString day = date(record);
        const QStringList expected =
            blank(record)
                ? QStringList{"null", "text:row " + QString::number(record), "null"}
                : QStringList{"dec:" + QString::number(record),
                              "text:row " + QString::number(record),
                              "date:" + day.left(4) + "-" + day.mid(4, 2) + "-" + day.right(2)};
        // Checks number and values together, so that a row in the wrong place is found even if its
        // values are right for its number.
        if (read.rows.records[i] != static_cast<std::uint64_t>(record) ||
            read.rows.values[i] != expected)
            QFAIL(qPrintable(
                QString("row %1 out of place: %2").arg(i).arg(read.rows.values[i].join(' '))));
    }
    QCOMPARE(lostSummary(read.result), QString());
}

// A FoxPro memo file, made up as it is read, with a memo "m<record>" for each record MemoStride
// bytes apart, so that each memo takes a read of its own. Asking for the memo of failRecord
// fails once, the way failure throws (as a failing disk or a cancel would); read again, it works.
class FailingMemoSource final : public CheckSource {
public:
    // 128 KiB between memos that take 16 bytes each.
    static constexpr std::uint64_t MemoStride = std::uint64_t{1} << 17;
    static constexpr std::uint64_t Block = 64;

    FailingMemoSource(std::uint64_t records, std::uint64_t failRecord,
                      std::function<void()> failure)
        : m_records(records), m_failRecord(failRecord), m_failure(std::move(failure)) {}
    // One stride more than there are records, because stride 0 holds the file's header and the
    // memo of record n starts at n strides.
    std::uint64_t size() const override { return (m_records + 1) * MemoStride; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Clipped to the size, so the last read may return less than was asked for.
        const std::uint64_t end = std::min(size(), offset + out.size());
        if (offset >= end)
            return 0;
        const std::uint64_t failAt = m_failRecord * MemoStride;
        // Fails when the read covers the first byte of the chosen memo. exchange sets the mark and
        // returns the old one in a single step, so one call throws even if two threads come here
        // together.
        if (offset <= failAt && failAt < end && !m_failed.exchange(true))
            m_failure();
        // The gaps between the memos read as zeros; just the blocks that overlap the read are
        // written in below.
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        // Starts with the stride that offset falls in, since a read can begin inside a block.
        for (std::uint64_t record = offset / MemoStride; record * MemoStride < end; ++record) {
            // Stride 0 is the memo header with its block size. The others are type 1, length 8 and
            // the text, "m" and seven digits, such as "m0000042".
            const QByteArray block = record == 0
                                         ? big(0, 4) + QByteArray(2, '\0') + big(Block, 2)
                                         : big(1, 4) + big(8, 4) + "m" +
                                               QByteArray::number(record).rightJustified(7, '0');
            for (qsizetype i = 0; i < block.size(); ++i) {
                const std::uint64_t at = record * MemoStride + static_cast<std::uint64_t>(i);
                // Copies the bytes of the block that fall inside the read and leaves out the rest
                // on either side.
                if (at >= offset && at < end)
                    out[at - offset] = static_cast<std::uint8_t>(block[i]);
            }
        }
        return end - offset;
    }

private:
    std::uint64_t m_records;
    std::uint64_t m_failRecord;
    std::function<void()> m_failure;
    // Atomic because the threads that decode may read at the same time.
    std::atomic<bool> m_failed{false};
};

void TestRowReader::decodingFailureStopsTheRows_data() {
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("read error") << false;
    QTest::newRow("cancelled") << true;
}

void TestRowReader::decodingFailureStopsTheRows() {
    // A memo of a record well into the table cannot be read, whichever thread decodes it: the
    // read stops with that error, the batches before it handed on whole and in order, nothing
    // of its own batch or later ones.
    QFETCH(bool, cancelled);
    // Throws either kind of error from within a read, so that both take the same way out of the
    // decoding.
    auto failure = [cancelled] {
        if (cancelled)
            throw CheckCancelled();
        throw EngineError("Cannot read the memo file");
    };
    constexpr int Records = 6000;
    constexpr int FailRecord = 4321;
    DbfBuilder builder;
    builder.version(DbfBuilder::FoxPro2Memo).field("NAME", 'C', 200).field("NOTE", 'M', 10);
    for (int i = 1; i <= Records; ++i) {
        // Pointers count in blocks of 64 bytes: 131072 / 64 = 2048 blocks for each record, so
        // record 3 names block 6144.
        const std::uint64_t block = static_cast<std::uint64_t>(i) * FailingMemoSource::MemoStride /
                                    FailingMemoSource::Block;
        builder.addRecord(QString("row %1").arg(i).leftJustified(200).toStdString() +
                          QByteArray::number(block).rightJustified(10, ' ').toStdString());
    }
    const QByteArray table = bytesOf(builder.build());
    CheckFixture fixture;
    fixture.write("T.DBF", table);
    // Just a header, so that the table opens with its memo file present. The memos themselves come
    // from the source below.
    fixture.write("T.FPT", padded(big(0, 4) + QByteArray(2, '\0') + big(64, 2), 512));
    const TableFacts facts = openedFacts(fixture, "T.DBF");
    MemorySource tableSource(std::span(reinterpret_cast<const std::uint8_t*>(table.constData()),
                                       static_cast<std::size_t>(table.size())));
    FailingMemoSource memo(Records, FailRecord, failure);
    Collected rows;
    bool threwCancelled = false;
    bool threwError = false;
    try {
        readRowSources(facts, tableSource, &memo, {}, rows);
    } catch (const CheckCancelled&) {
        threwCancelled = true;
    } catch (const EngineError&) {
        threwError = true;
    }
    // Both flags are compared, so an error that arrives as the other kind fails the test.
    QCOMPARE(threwCancelled, cancelled);
    QCOMPARE(threwError, !cancelled);
    // Makes sure that there were batches before the failure whose order can be checked.
    QVERIFY(rows.batches > 2);
    const qsizetype perBatch = rows.firstBatchRows;
    // Only whole batches before the failing one may arrive: with 1000 rows a batch, 4320 / 1000 *
    // 1000 = 4000. This counts on every batch before the failure being as large as the first.
    QCOMPARE(rows.values.size(), (FailRecord - 1) / perBatch * perBatch);
    for (qsizetype i = 0; i < rows.values.size(); ++i) {
        const QString number = QString::number(i + 1);
        if (rows.records[i] != static_cast<std::uint64_t>(i) + 1 ||
            rows.values[i] !=
                QStringList{"text:row " + number, "text:m" + number.rightJustified(7, '0')})
            QFAIL(qPrintable(
                QString("row %1 out of place: %2").arg(i).arg(rows.values[i].join(' '))));
    }
}

void TestRowReader::encryptedParadox() {
#ifdef TABULIX_CORPUS
    // Made with a known password: Id from 100000, Text row0..., Amount (money) from 12.5.
    const QString path = TABULIX_CORPUS "/px/made/pxl_encrypted_v7_secret.db";
    if (!QFile::exists(path)) {
        // The repository's tables and the shared corpus both hold it: there, missing is a fault.
        const QString corpus = QFileInfo(TABULIX_CORPUS).canonicalFilePath();
        const QDir tests(QT_TESTCASE_SOURCEDIR "/..");
        const bool holdsIt =
            corpus == QFileInfo(tests.filePath("data")).canonicalFilePath() ||
            corpus == QFileInfo(tests.filePath("../../shared/corpus")).canonicalFilePath();
        // A failure in the folders that are known to hold the table; with any other corpus folder
        // the test is skipped.
        QVERIFY2(!holdsIt, "the encrypted sample table is missing from the real tables' folder");
        QSKIP("the encrypted sample table is not in the real tables' folder");
    }
    auto readWith = [&](std::optional<std::string> password, Read& read) {
        TTable opened;
        // The engine is given the right password in each case, so the table opens and the outcome
        // depends on the password in the read options alone.
        opened.setPasswordPrompt([](const std::string&, bool) { return std::string("secret"); });
        opened.setTableName(QFile::encodeName(path).toStdString());
        opened.setActive(true);
        opened.setActive(false);
        RowReadOptions options;
        options.control.password = std::move(password);
        read.result = readRows(opened.Facts(), options, read.rows);
    };
    Read right;
    readWith("secret", right);
    QVERIFY(right.rows.values.size() >= 3);
    // The values follow from the row's index, so a block decrypted wrongly could not match by
    // chance.
    for (qsizetype i = 0; i < right.rows.values.size(); ++i)
        QCOMPARE(right.rows.values[i],
                 (QStringList{"int:" + QString::number(100000 + i), "text:row" + QString::number(i),
                              "dec:" + QString::number(12.5 + static_cast<double>(i))}));
    QCOMPARE(lostSummary(right.result), QString());
    Read none;
    // Without a password the read must throw; scrambled bytes must not come out as rows.
    QVERIFY_THROWS_EXCEPTION(EngineError, readWith(std::nullopt, none));
    Read wrong;
    QVERIFY_THROWS_EXCEPTION(EngineError, readWith("wrong", wrong));
#else
    QSKIP("no sample corpus");
#endif
}

// A dBASE III memo file of any size whose bytes are all text without an end mark; it counts
// what it is asked for, and sets cancel once that passes cancelAfter.
class UnmarkedSource final : public CheckSource {
public:
    explicit UnmarkedSource(std::uint64_t size, std::atomic<bool>* cancel = nullptr,
                            std::uint64_t cancelAfter = 0)
        : m_size(size), m_cancel(cancel), m_cancelAfter(cancelAfter) {}
    std::uint64_t size() const override { return m_size; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Past the end the count is 0; the comparison comes first so that the subtraction cannot
        // wrap round.
        const auto count =
            offset >= m_size ? 0 : std::min<std::uint64_t>(out.size(), m_size - offset);
        std::fill_n(out.begin(), count, std::uint8_t{'x'});
        bytesRead += count;
        // Set from within a read, so the cancel arrives while a memo is being looked through and
        // not between two records.
        if (m_cancel != nullptr && bytesRead > m_cancelAfter)
            *m_cancel = true;
        return count;
    }
    std::uint64_t bytesRead = 0;

private:
    std::uint64_t m_size;
    std::atomic<bool>* m_cancel;
    std::uint64_t m_cancelAfter;
};

void TestRowReader::unendedMemoRuns() {
    // Records naming blocks one apart in 80 MiB with no end mark: every memo is lost, and the
    // stretch is looked through about once, not once a record.
    constexpr int Records = 20;
    DbfBuilder builder;
    builder.version(DbfBuilder::DBase3Memo).field("NOTE", 'M', 10);
    for (int i = 1; i <= Records; ++i)
        builder.addRecord(QByteArray::number(i).rightJustified(10, ' ').toStdString());
    const QByteArray table = bytesOf(builder.build());
    CheckFixture fixture;
    fixture.write("T.DBF", table);
    fixture.write("T.DBT", padded(little(2, 4), 512));
    const TableFacts facts = openedFacts(fixture, "T.DBF");
    MemorySource tableSource(std::span(reinterpret_cast<const std::uint8_t*>(table.constData()),
                                       static_cast<std::size_t>(table.size())));
    // More than the 64 MiB that one look goes through at most, so the search ends at its limit and
    // not at the end of the file.
    constexpr std::uint64_t MemoSize = std::uint64_t{80} << 20;

    UnmarkedSource memo(MemoSize);
    Collected rows;
    const RowReadResult result = readRowSources(facts, tableSource, &memo, {}, rows);
    QCOMPARE(lostSummary(result), QString("memo-length:%1").arg(Records));
    // Twenty separate looks of up to 64 MiB would read about 1280 MiB. The bound of 160 MiB holds
    // only if what one look found out serves the records after it.
    QVERIFY2(memo.bytesRead < 2 * MemoSize, QByteArray::number(memo.bytesRead));

    // Cancelled in the middle of a look: it stops there, not at its 64 MiB limit.
    std::atomic<bool> cancelled{false};
    // Asks for the cancel once more than 1 MiB has been read.
    UnmarkedSource cancelling(MemoSize, &cancelled, std::uint64_t{1} << 20);
    RowReadOptions options;
    options.control.cancel = &cancelled;
    QVERIFY_THROWS_EXCEPTION(CheckCancelled,
                             readRowSources(facts, tableSource, &cancelling, options, rows));
    // The flag therefore has to be looked at within the next MiB of the same search.
    QVERIFY2(cancelling.bytesRead < std::uint64_t{2} << 20,
             QByteArray::number(cancelling.bytesRead));
}

void TestRowReader::cancel() {
    DbfBuilder builder;
    builder.field("NAME", 'C', 200);
    for (int i = 0; i < 20000; ++i) builder.addRecord("x");
    std::atomic<bool> cancelled{false};
    RowReadOptions options;
    options.control.cancel = &cancelled;
    options.control.progress = [&](std::uint64_t done, std::uint64_t) {
        // done counts bytes here: 20000 records of 201 bytes are about 4 MB, so the cancel comes
        // roughly a quarter of the way through.
        if (done > 1000000)
            cancelled = true;
    };
    Read read;
    QVERIFY_THROWS_EXCEPTION(CheckCancelled,
                             readTable(read, "T.DBF", bytesOf(builder.build()), {}, {}, options));
    // Rows from before the cancel may have arrived, but not all of them.
    QVERIFY(read.rows.records.size() < 20000);
}

QTEST_GUILESS_MAIN(TestRowReader)
#include "tst_rowreader.moc"
