// The Parquet writer's layers byte by byte where the format fixes the bytes (Thrift compact
// protocol, the RLE/bit-packed hybrid, decimal widths), and every value or schema the writer
// must refuse. read-back.mjs reads whole files back with two real readers.
#include <fcntl.h>
#include <unistd.h>

#include <QTest>
#include <QtEndian>
#include <functional>

#include "ColumnStatistics.h"
#include "OutputSink.h"
#include "ParquetError.h"
#include "ParquetFileWriter.h"
#include "RleBitPackedEncoder.h"
#include "ThriftCompactWriter.h"

namespace {

// The size is passed explicitly because the encoders emit zero bytes: a conversion that stopped at
// the first NUL would cut 052000 down to two bytes and hide what follows.
QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts what it is given and keeps none of it. It suits the tests that only ask whether the
// writer throws, where the bytes of the file do not matter.
class DiscardSink : public OutputSink {
public:
    void write(std::string_view bytes) override { written += bytes.size(); }
    std::size_t written = 0;
};

using WriterStep = std::function<void(ParquetFileWriter&)>;

}  // namespace

// QTest carries the cells of its data tables as metatypes, so the types that addColumn and QFETCH
// name must be known to Qt.
Q_DECLARE_METATYPE(std::function<void(ThriftCompactWriter&)>)
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)
Q_DECLARE_METATYPE(std::vector<ParquetColumn>)
Q_DECLARE_METATYPE(WriterStep)
Q_DECLARE_METATYPE(std::vector<std::string>)

class TestParquet : public QObject {
    Q_OBJECT

private slots:
    void thriftCompact_data();
    void thriftCompact();
    void rleBitPacked_data();
    void rleBitPacked();
    void decimalStorage_data();
    void decimalStorage();
    void refusedSchemas_data();
    void refusedSchemas();
    void refusedValues_data();
    void refusedValues();
    void textBounds_data();
    void textBounds();
    void failedWriteIsReported();
    void fileIsFramedByMagic();
};

// Each row pairs a callable that makes the writer calls with the bytes they must leave. The
// callable is stored, not run, so thriftCompact() can hand each row a writer of its own.
void TestParquet::thriftCompact_data() {
    using Build = std::function<void(ThriftCompactWriter&)>;
    // The alias must stay the same type as the one thriftCompact() spells out in QFETCH, since
    // QTest checks the fetched type against the column's.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("expected");

    // Field header: delta 1 and type i32 (5) in one byte; 1 zigzags to 2.
    QTest::newRow("short field header")
        << Build([](ThriftCompactWriter& out) { out.fieldI32(1, 1); })
        << QByteArray::fromHex("1502");
    // Delta 2 and type i64 (6) share the byte 26. Zigzag maps -1 to 1, so a small negative number
    // takes one byte and not the longest varint.
    QTest::newRow("negative zigzag") << Build([](ThriftCompactWriter& out) { out.fieldI64(2, -1); })
                                     << QByteArray::fromHex("2601");
    // A jump of more than 15 ids: the type alone, then the id as a zigzag varint (16 -> 32).
    QTest::newRow("long field header")
        << Build([](ThriftCompactWriter& out) { out.fieldI32(16, 0); })
        << QByteArray::fromHex("052000");
    // 300 zigzags to 600, which is 4 * 128 + 88. The low seven bits go first with the continuation
    // bit set (58 becomes d8), then 04.
    QTest::newRow("multi-byte varint")
        << Build([](ThriftCompactWriter& out) { out.fieldI32(1, 300); })
        << QByteArray::fromHex("15d804");
    // A boolean field has no value byte: the type nibble is 1 for true and 2 for false. Both
    // headers have delta 1, which gives 11 and 12.
    QTest::newRow("booleans in the type") << Build([](ThriftCompactWriter& out) {
        out.fieldBool(1, true);
        out.fieldBool(2, false);
    }) << QByteArray::fromHex("1112");
    // Delta 4 and type binary (8), then the length as a plain varint, not zigzag: two bytes are
    // announced by 02, where a zigzag 2 would be 04.
    QTest::newRow("binary") << Build([](ThriftCompactWriter& out) { out.fieldBinary(4, "ab"); })
                            << QByteArray::fromHex("48026162");
    // After the field header (delta 2, type list 9) one byte holds both the count and the element
    // type: 25 is two elements of i32. The elements have no headers, just zigzag varints, so 8
    // becomes 10 in hex.
    QTest::newRow("short list") << Build([](ThriftCompactWriter& out) {
        out.fieldList(2, ThriftCompactWriter::Type::I32, 2);
        out.elementI32(0);
        out.elementI32(8);
    }) << QByteArray::fromHex("29250010");
    // Fifteen is the first count that does not fit the short form: the nibble f says that a varint
    // with the real count follows, so the header is f8 0f. Each empty element is then a single
    // length byte of 00, which makes the 30 zero digits.
    QTest::newRow("long list") << Build([](ThriftCompactWriter& out) {
        out.fieldList(1, ThriftCompactWriter::Type::Binary, 15);
        for (int at = 0; at < 15; ++at) {
            out.elementBinary("");
        }
    }) << QByteArray::fromHex("19f80f" + QByteArray(30, '0'));
    // The ids inside a struct count from zero; after it they go on from the struct's own id.
    QTest::newRow("nested struct") << Build([](ThriftCompactWriter& out) {
        out.fieldStruct(3);
        out.fieldI32(1, 0);
        // Ending the struct writes the stop byte 00 and brings back the outer id 3. Field 4 is
        // then delta 1 (15); had the id stayed at the inner field's 1, the header would be 35.
        out.endStruct();
        out.fieldI32(4, 0);
    }) << QByteArray::fromHex("3c1500001500");
    // Delta 7 and type i16 (4) make 74, and -2 zigzags to 3.
    QTest::newRow("i16 field") << Build([](ThriftCompactWriter& out) { out.fieldI16(7, -2); })
                               << QByteArray::fromHex("7403");
}

// The writer is fresh for each row, so the first field's delta counts from id 0. Both sides are
// compared as hex to make a mismatch readable, byte by byte, in the test's output.
void TestParquet::thriftCompact() {
    QFETCH(std::function<void(ThriftCompactWriter&)>, build);
    QFETCH(QByteArray, expected);
    ThriftCompactWriter out;
    build(out);
    QCOMPARE(bytesOf(out.bytes()).toHex(), expected.toHex());
}

// A header is a varint whose lowest bit tells the two forms apart: 1 for bit-packed, with the
// number of groups of eight above it, and 0 for a repeated run, with the number of values above
// it. The expected bytes begin with that header; neither the total length nor the bit width is
// written.
void TestParquet::rleBitPacked_data() {
    QTest::addColumn<std::vector<std::uint32_t>>("values");
    QTest::addColumn<int>("bitWidth");
    QTest::addColumn<QByteArray>("expected");

    // The format's own example: 0 to 7 in three bits, one group.
    QTest::newRow("bit-packed group") << std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7} << 3
                                      << QByteArray::fromHex("0388c6fa");
    // 100 repeats give the header 100 * 2 = 200, which needs two varint bytes, c8 01. The value
    // follows once, in a whole byte although it is one bit wide.
    QTest::newRow("repeated run") << std::vector<std::uint32_t>(100, 1) << 1
                                  << QByteArray::fromHex("c80101");
    // A short tail is padded to a whole group of eight.
    QTest::newRow("padded group") << std::vector<std::uint32_t>{1, 0, 1} << 1
                                  << QByteArray::fromHex("0305");
    // A run after three odd values first fills their group, then repeats for the rest (10).
    std::vector<std::uint32_t> mixed{1, 0, 1};
    // Five of the fifteen zeros complete the first group: 1,0,1,0,0,0,0,0 packs to 05, lowest bit
    // first. The ten left over become a run with header 10 * 2 = 20 (14 in hex) and the value 00.
    mixed.insert(mixed.end(), 15, 0);
    QTest::newRow("run after a partial group") << mixed << 1
                                               << QByteArray::fromHex(
                                                      "0305"
                                                      "1400");
    // A run too short to repeat stays packed.
    QTest::newRow("short run packed")
        << std::vector<std::uint32_t>(7, 1) << 1 << QByteArray::fromHex("037f");
    // Values of more than a byte repeat in as many bytes as the width needs.
    QTest::newRow("wide repeated value")
        << std::vector<std::uint32_t>(8, 0x1234) << 13 << QByteArray::fromHex("103412");
    // Long stretches without a run are packed 64 groups at a time.
    std::vector<std::uint32_t> alternating(1000);
    // Values that change at each step never form a run, so all 1000 of them, 125 groups, must come
    // out bit-packed.
    for (std::size_t at = 0; at < alternating.size(); ++at) {
        alternating[at] = at % 2;
    }
    // 64 groups give the header 64 * 2 + 1 = 129, as a varint 81 01; the other 61 give 123, or 7b.
    // Each group of 0,1,0,1,0,1,0,1 packs to aa, so a group is two 'a' digits here.
    QTest::newRow("long bit-packed stretch")
        << alternating << 1
        << QByteArray::fromHex("8101" + QByteArray(64, 'a').repeated(2) + "7b" +
                               QByteArray(61, 'a').repeated(2));
    // No values means no header either: an empty run would still cost bytes.
    QTest::newRow("nothing") << std::vector<std::uint32_t>{} << 1 << QByteArray();
}

// The encoder appends to the string it is given, so it starts empty here and holds just this row's
// bytes.
void TestParquet::rleBitPacked() {
    QFETCH(std::vector<std::uint32_t>, values);
    QFETCH(int, bitWidth);
    QFETCH(QByteArray, expected);
    std::string out;
    appendRleBitPacked(out, values, bitWidth);
    QCOMPARE(bytesOf(out).toHex(), expected.toHex());
}

// The precision alone varies, and the rows sit on both sides of each change of storage. The fixed
// length is 0 where the decimal is stored as an integer.
void TestParquet::decimalStorage_data() {
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("physicalType");
    QTest::addColumn<int>("fixedLength");

    // 999,999,999 is below 2^31, so nine digits always fit.
    QTest::newRow("9 digits in INT32") << 9 << int(PhysicalType::Int32) << 0;
    // Ten digits can reach 9,999,999,999, past the 2,147,483,647 that INT32 holds. Eighteen digits
    // still stay below 2^63, about 9.2 * 10^18.
    QTest::newRow("10 digits in INT64") << 10 << int(PhysicalType::Int64) << 0;
    QTest::newRow("18 digits in INT64") << 18 << int(PhysicalType::Int64) << 0;
    // 10^19 - 1 needs 64 bits and a sign: nine bytes.
    QTest::newRow("19 digits in 9 bytes") << 19 << int(PhysicalType::FixedLenByteArray) << 9;
    // Nine bytes leave 71 bits beside the sign, and 2^71 is about 2.36 * 10^21: enough for 21
    // digits but not for 22, which take a tenth byte. At 38 digits the limit is 2^127, about 1.7 *
    // 10^38, so sixteen bytes suffice.
    QTest::newRow("21 digits in 9 bytes") << 21 << int(PhysicalType::FixedLenByteArray) << 9;
    QTest::newRow("22 digits in 10 bytes") << 22 << int(PhysicalType::FixedLenByteArray) << 10;
    QTest::newRow("38 digits in 16 bytes") << 38 << int(PhysicalType::FixedLenByteArray) << 16;
}

void TestParquet::decimalStorage() {
    QFETCH(int, precision);
    QFETCH(int, physicalType);
    QFETCH(int, fixedLength);
    // The scale stays at 2 and is within each row's precision. Enum values are compared as int,
    // the type the data table holds them in.
    const ParquetColumn column{"d", ColumnMeaning::Decimal, false,
                               static_cast<std::uint32_t>(precision), 2};
    QCOMPARE(int(column.physicalType()), physicalType);
    QCOMPARE(column.fixedLength(), fixedLength);
}

// The messages are fragments to be found inside the whole error text, so wording around them may
// change without touching these rows.
void TestParquet::refusedSchemas_data() {
    QTest::addColumn<std::vector<ParquetColumn>>("columns");
    QTest::addColumn<QString>("message");

    QTest::newRow("no name") << std::vector<ParquetColumn>{{"", ColumnMeaning::Int32}}
                             << "column 1 has no name";
    // The faulty column comes second so that the message has to name its position, which counts
    // from 1.
    QTest::newRow("precision 0") << std::vector<ParquetColumn>{{"a", ColumnMeaning::Int32},
                                                               {"d", ColumnMeaning::Decimal, false,
                                                                0, 0}}
                                 << "column 2: decimal precision 0 is outside 1 to 38";
    QTest::newRow("precision 39") << std::vector<ParquetColumn>{{"d", ColumnMeaning::Decimal, false,
                                                                 39, 0}}
                                  << "decimal precision 39 is outside 1 to 38";
    QTest::newRow("scale above precision")
        << std::vector<ParquetColumn>{{"d", ColumnMeaning::Decimal, false, 4, 5}}
        << "decimal scale 5 is larger than its precision 4";
}

// The constructor alone must refuse the schema, before any value is given. An exception of another
// type is not caught and so cannot pass for a refusal.
void TestParquet::refusedSchemas() {
    QFETCH(std::vector<ParquetColumn>, columns);
    QFETCH(QString, message);
    DiscardSink sink;
    try {
        ParquetFileWriter writer(sink, columns);
        // QFAIL returns from the test, so reaching this line ends the row as failed without
        // entering the handler.
        QFAIL("the schema was accepted");
    } catch (const ParquetError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
    }
}

// Each row is a valid schema and a step that breaks one rule. The message tells the rows apart
// from one another, so a step refused for the wrong reason fails too.
void TestParquet::refusedValues_data() {
    QTest::addColumn<std::vector<ParquetColumn>>("columns");
    QTest::addColumn<WriterStep>("step");
    QTest::addColumn<QString>("message");

    // Builds a schema of the single column "c", optional unless asked otherwise, with scale 0.
    // Only the decimal rows pass a precision; a decimal column left at 0 would be refused by the
    // constructor already.
    auto one = [](ColumnMeaning meaning, bool required = false, std::uint32_t precision = 0) {
        return std::vector<ParquetColumn>{{"c", meaning, required, precision, 0}};
    };
    QTest::newRow("null in a required column")
        << one(ColumnMeaning::String, true) << WriterStep([](ParquetFileWriter& w) { w.addNull(); })
        << "column \"c\": a required column was given no value";
    QTest::newRow("integer for text")
        << one(ColumnMeaning::String) << WriterStep([](ParquetFileWriter& w) { w.addInteger(1); })
        << "an integer was given to a column of another type";
    // Text is not parsed: "1" would make a fine integer, but the call used must match the column's
    // meaning.
    QTest::newRow("text for an integer")
        << one(ColumnMeaning::Int32) << WriterStep([](ParquetFileWriter& w) { w.addBytes("1"); })
        << "text or bytes were given to a column of another type";
    QTest::newRow("double for a decimal")
        << one(ColumnMeaning::Decimal, false, 5)
        << WriterStep([](ParquetFileWriter& w) { w.addDouble(1); })
        << "a double was given to a column of another type";
    QTest::newRow("boolean for a date")
        << one(ColumnMeaning::Date) << WriterStep([](ParquetFileWriter& w) { w.addBoolean(true); })
        << "a boolean was given to a column of another type";
    // Here too the refusal goes by the kind of call and not by the value, as 1 would fit an Int64
    // column.
    QTest::newRow("decimal for an integer")
        << one(ColumnMeaning::Int64) << WriterStep([](ParquetFileWriter& w) { w.addDecimal(1); })
        << "a decimal was given to a column of another type";
    // One above 32767, the greatest 16-bit value. A writer that narrowed before checking would
    // store -32768.
    QTest::newRow("int16 above its range")
        << one(ColumnMeaning::Int16)
        << WriterStep([](ParquetFileWriter& w) { w.addInteger(32768); })
        << "32768 is outside the column's range";
    // One below the least 32-bit value, written as a long long so that it reaches addInteger
    // whole.
    QTest::newRow("int32 below its range")
        << one(ColumnMeaning::Int32)
        << WriterStep([](ParquetFileWriter& w) { w.addInteger(-2147483649LL); })
        << "-2147483649 is outside the column's range";
    // 24 * 60 * 60 * 1000 milliseconds is the first moment of the next day, although it fits the
    // 32 bits easily.
    QTest::newRow("time past midnight")
        << one(ColumnMeaning::TimeMillis)
        << WriterStep([](ParquetFileWriter& w) { w.addInteger(86400000); })
        << "86400000 is outside the column's range";
    // The digits are counted without the sign: 1000 has four, one more than the precision allows.
    // A check made only against the upper limit would let this negative value through.
    QTest::newRow("decimal of too many digits")
        << one(ColumnMeaning::Decimal, false, 3)
        << WriterStep([](ParquetFileWriter& w) { w.addDecimal(-1000); })
        << "a decimal has more than 3 digits";
    // The second value comes before endRow(), when the single column is already filled.
    QTest::newRow("row too long") << one(ColumnMeaning::Int32)
                                  << WriterStep([](ParquetFileWriter& w) {
                                         w.addInteger(1);
                                         w.addInteger(2);
                                     })
                                  << "a row was given more values than the 1 columns";
    QTest::newRow("row too short")
        << std::vector<ParquetColumn>{{"a", ColumnMeaning::Int32}, {"b", ColumnMeaning::Int32}}
        << WriterStep([](ParquetFileWriter& w) {
               w.addInteger(1);
               w.endRow();
           })
        << "a row was given 1 values for 2 columns";
    // Closing must not drop or pad a half-filled row, so close() itself throws.
    QTest::newRow("row not ended")
        << std::vector<ParquetColumn>{{"a", ColumnMeaning::Int32}, {"b", ColumnMeaning::Int32}}
        << WriterStep([](ParquetFileWriter& w) {
               w.addInteger(1);
               w.close();
           })
        << "the last row was not ended";
    QTest::newRow("value after close")
        << one(ColumnMeaning::Int32) << WriterStep([](ParquetFileWriter& w) {
               // Closing with no rows has to succeed; an error from it would carry another message
               // and fail the check.
               w.close();
               w.addInteger(1);
           })
        << "a value was given after the file was closed";
}

// The writer is built outside the try block, so a schema that is refused by mistake surfaces as an
// unexpected exception and is not counted as the refusal of a value.
void TestParquet::refusedValues() {
    QFETCH(std::vector<ParquetColumn>, columns);
    QFETCH(WriterStep, step);
    QFETCH(QString, message);
    DiscardSink sink;
    ParquetFileWriter writer(sink, columns);
    try {
        step(writer);
        QFAIL("the value was accepted");
    } catch (const ParquetError& error) {
        // The actual text is passed as the failure message, so a mismatch shows what the writer
        // said.
        QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
    }
}

void TestParquet::failedWriteIsReported() {
    // Linux lets /dev/full be opened for writing and then fails each write with "no space left",
    // which gives a full disk without filling one.
    const int descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    QVERIFY(descriptor >= 0);
    FileDescriptorSink sink(descriptor);
    try {
        // Both the constructor and close() are inside the try block, since the first bytes may
        // reach the sink in either of them.
        ParquetFileWriter writer(sink, {{"c", ColumnMeaning::Int32}});
        writer.close();
        ::close(descriptor);
        // QFAIL leaves the method at once, so the descriptor has to be closed before it; the
        // handler closes it on the other path.
        QFAIL("writing to a full disk succeeded");
    } catch (const ParquetError& error) {
        ::close(descriptor);
        QVERIFY2(QString::fromUtf8(error.what()).startsWith("cannot write the Parquet file: "),
                 error.what());
    }
}

// Text bounds are the least and greatest bytes; a bound longer than the footer carries leaves
// both out, whatever came before or after it, while a long value between the bounds does not.
void TestParquet::textBounds_data() {
    QTest::addColumn<std::vector<std::string>>("values");
    // Since an empty cell means that no bounds are written, a row here cannot expect an empty text
    // as a bound.
    QTest::addColumn<QByteArray>("min");  // empty: no bounds written
    QTest::addColumn<QByteArray>("max");
    // The limit is inclusive: this text is kept as a bound, while the one a byte longer is not.
    // Both are built from the constant, so the rows follow it if it changes.
    const std::string atLimit(MaxStatisticsBytes, 'x');
    const std::string overLimit(MaxStatisticsBytes + 1, 'x');
    const std::string longMiddle(4 * MaxStatisticsBytes, 'm');
    QTest::newRow("short") << std::vector<std::string>{"b", "a", "c"} << QByteArray("a")
                           << QByteArray("c");
    QTest::newRow("bound at the limit")
        << std::vector<std::string>{"a", atLimit} << QByteArray("a") << bytesOf(atLimit);
    // "a" would be short enough as a minimum, but the bounds are written as a pair or not at all.
    QTest::newRow("bound one byte over")
        << std::vector<std::string>{"a", overLimit} << QByteArray() << QByteArray();
    QTest::newRow("long minimum first")
        << std::vector<std::string>{longMiddle, "z"} << QByteArray() << QByteArray();
    // The long values arrive last and sort between "a" and "z", so neither of them ever becomes a
    // bound.
    QTest::newRow("long value between")
        << std::vector<std::string>{"a", "z", longMiddle, longMiddle + "z"} << QByteArray("a")
        << QByteArray("z");
    // For a while the long values are the maximum, then "n" passes them and the bounds can be
    // written again. Giving up for good at the first long value would fail here.
    QTest::newRow("long maximum overtaken")
        << std::vector<std::string>{"a", longMiddle + "a", longMiddle + "b", "n"}
        << QByteArray("a") << QByteArray("n");
    // "mmm" sorts below the longer text it begins, so the long maximum stands and no bounds are
    // written.
    QTest::newRow("prefix of a long maximum")
        << std::vector<std::string>{"a", longMiddle + "b", "mmm"} << QByteArray()
        << QByteArray();
}

// The values are added in the row's order, which matters for the rows where a long bound is
// overtaken later.
void TestParquet::textBounds() {
    QFETCH(std::vector<std::string>, values);
    QFETCH(QByteArray, min);
    QFETCH(QByteArray, max);
    ColumnStatistics statistics(ParquetColumn{"t", ColumnMeaning::String});
    for (const std::string& value : values) statistics.addBytes(value);
    const StatisticsValues bounds = statistics.values();
    QCOMPARE(bounds.min.has_value(), !min.isEmpty());
    QCOMPARE(bounds.max.has_value(), !max.isEmpty());
    // Dereferencing is sound because the checks above return from the test when a bound is absent.
    // A row must therefore fill both cells or neither.
    if (!min.isEmpty()) {
        QCOMPARE(bytesOf(*bounds.min), min);
        QCOMPARE(bytesOf(*bounds.max), max);
    }
}

// A file starts and ends with PAR1, the footer's length just before the end.
void TestParquet::fileIsFramedByMagic() {
    // Keeps the whole file in memory. It is declared before the writer, so it outlives the writer
    // that refers to it.
    class KeepSink : public OutputSink {
    public:
        void write(std::string_view bytes) override { kept += bytes; }
        std::string kept;
    } sink;
    ParquetFileWriter writer(sink, {{"c", ColumnMeaning::Int32}});
    writer.addInteger(5);
    writer.endRow();
    writer.close();
    const QByteArray file = bytesOf(sink.kept);
    QVERIFY(file.startsWith("PAR1"));
    QVERIFY(file.endsWith("PAR1"));
    // The last eight bytes are the footer's length, four bytes in little-endian order, and the
    // closing four-byte magic.
    const auto footer = qFromLittleEndian<quint32>(file.constData() + file.size() - 8);
    // The magic at both ends and the length take 4 + 4 + 4 = 12 bytes. The footer must be strictly
    // smaller than the rest, because the row's own data lies there too.
    QVERIFY(footer > 0 && footer < quint32(file.size()) - 12);
    QCOMPARE(writer.rowsWritten(), 1);
}

// The tests need no event loop, so no application object is made. The moc output is included below
// because the Q_OBJECT class is defined in this source.
QTEST_APPLESS_MAIN(TestParquet)
#include "tst_parquet.moc"
