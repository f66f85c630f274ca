// Writes Parquet files that cover every column meaning, nulls, required columns, dictionary and
// PLAIN pages, a dictionary given up part-way, several row groups, an empty table and an
// uncompressed file, with expected.json beside them: for each file its columns, its options
// and every row. read-back.mjs reads the files with two independent readers and compares.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "OutputSink.h"
#include "ParquetError.h"
#include "ParquetFileWriter.h"

namespace {

using Json = nlohmann::ordered_json;

// One value as the writer takes it and as the expected file gives it.
struct Sample {
    // Tells which one of the fields below holds the value; the others keep their zero or empty
    // defaults.
    enum class Kind { Null, Boolean, Integer, Double, Decimal, Bytes } kind = Kind::Null;
    // Serves the three integer widths and also dates, times and timestamps, which are written as
    // counts. A boolean is kept here as 1 or 0.
    std::int64_t integer = 0;
    double real = 0;
    Int128 decimal = 0;
    std::string bytes;
};

// A default Sample is of kind Null, so one null serves columns of every meaning.
Sample null() {
    return {};
}
Sample boolean(bool value) {
    return {Sample::Kind::Boolean, value ? 1 : 0, 0, 0, {}};
}
Sample integer(std::int64_t value) {
    return {Sample::Kind::Integer, value, 0, 0, {}};
}
Sample real(double value) {
    return {Sample::Kind::Double, 0, value, 0, {}};
}
Sample decimal(Int128 value) {
    return {Sample::Kind::Decimal, 0, 0, value, {}};
}
Sample bytes(std::string value) {
    return {Sample::Kind::Bytes, 0, 0, 0, std::move(value)};
}

// Writes the digits from the right and then places the point. With scale 2, 5 becomes "5", is
// padded to "005" and ends as "0.05"; -150000 ends as "-1500.00".
std::string decimalText(Int128 unscaled, std::uint32_t scale) {
    const bool negative = unscaled < 0;
    std::string digits;
    // The loop runs at least once, so zero gives "0" and not an empty text.
    do {
        const auto digit = static_cast<int>(unscaled % 10);
        // The remainder of a negative number is negative in C++, so each digit is negated instead
        // of the whole number; the lowest Int128 has no positive counterpart and could not be
        // negated.
        digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
        unscaled /= 10;
    } while (unscaled != 0);
    if (scale > 0) {
        // Pads to one digit more than the scale, so there is always a digit before the point.
        if (digits.size() <= scale) {
            digits.insert(0, scale + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - scale, ".");
    }
    return negative ? "-" + digits : digits;
}

std::string hex(std::string_view value) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    for (const char byte : value) {
        // Without the cast a byte such as FF could be a negative char, and the shifted value would
        // index before the table.
        out += Digits[static_cast<unsigned char>(byte) >> 4];
        out += Digits[static_cast<unsigned char>(byte) & 0xF];
    }
    return out;
}

// Doubles as text a reader parses back to the same double; NaN and infinities by name.
std::string doubleText(double value) {
    // Handled first because printf has its own spellings for these values, and JSON numbers cannot
    // express them at all.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    char text[32];
    // Seventeen significant digits are enough to tell any two doubles apart, and negative zero
    // keeps its sign as "-0". The longest result, with sign, point and a three-digit exponent, is
    // 24 characters, which fits the buffer.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Numbers go out as text, not as JSON numbers: JavaScript reads those as doubles, which cannot
// hold every 64-bit integer or a 38-digit decimal. Only nulls and booleans keep their JSON form.
Json expectedValue(const ParquetColumn& column, const Sample& sample) {
    switch (sample.kind) {
        case Sample::Kind::Null:
            return nullptr;
        case Sample::Kind::Boolean:
            return sample.integer != 0;
        case Sample::Kind::Integer:
            return std::to_string(sample.integer);
        case Sample::Kind::Double:
            return doubleText(sample.real);
        case Sample::Kind::Decimal:
            return decimalText(sample.decimal, column.scale);
        case Sample::Kind::Bytes:
            // Arbitrary bytes may not be valid UTF-8, which the JSON library refuses to write, so
            // binary values go out as hex. Text goes out unchanged and must be valid UTF-8.
            return column.meaning == ColumnMeaning::Binary ? Json(hex(sample.bytes))
                                                           : Json(sample.bytes);
    }
    return nullptr;
}

// Hands one value to the writer. Calls must follow the column order, with endRow after the last
// value of a row; a null is added the same way, so it still takes its column's place.
void add(ParquetFileWriter& writer, const Sample& sample) {
    switch (sample.kind) {
        case Sample::Kind::Null:
            writer.addNull();
            break;
        case Sample::Kind::Boolean:
            writer.addBoolean(sample.integer != 0);
            break;
        case Sample::Kind::Integer:
            writer.addInteger(sample.integer);
            break;
        case Sample::Kind::Double:
            writer.addDouble(sample.real);
            break;
        case Sample::Kind::Decimal:
            writer.addDecimal(sample.decimal);
            break;
        case Sample::Kind::Bytes:
            writer.addBytes(sample.bytes);
            break;
    }
}

// These names go into expected.json, so a changed spelling changes what its reader has to
// understand. With no default case, a compiler can warn when a new meaning has no name here.
const char* meaningName(ColumnMeaning meaning) {
    switch (meaning) {
        case ColumnMeaning::Boolean:
            return "boolean";
        case ColumnMeaning::Int16:
            return "int16";
        case ColumnMeaning::Int32:
            return "int32";
        case ColumnMeaning::Int64:
            return "int64";
        case ColumnMeaning::Double:
            return "double";
        case ColumnMeaning::Decimal:
            return "decimal";
        case ColumnMeaning::Date:
            return "date";
        case ColumnMeaning::TimeMillis:
            return "time";
        case ColumnMeaning::TimestampMillis:
            return "timestamp";
        case ColumnMeaning::String:
            return "string";
        case ColumnMeaning::Binary:
            return "binary";
    }
    return "";
}

using RowMaker = std::function<std::vector<Sample>(int row)>;

struct SampleFile {
    std::string name;
    std::vector<ParquetColumn> columns;
    ParquetWriterOptions options;
    int rows = 0;
    // Must return one value per column, in column order, each of a kind that suits the column's
    // meaning.
    RowMaker makeRow;
    // What read-back.mjs checks beyond the values: {"minRowGroups": n, "encodings": {...}}
    Json checks = Json::object();
};

// Writes one Parquet file and returns its entry for expected.json. Each row is made once and used
// for both, so the file and the expectation come from the same values.
Json writeSample(const std::string& folder, const SampleFile& sample) {
    const std::string path = folder + "/" + sample.name;
    // An earlier file of the same name is emptied, so the samples can be written again into the
    // same folder.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        throw ParquetError("cannot create " + path);
    }
    FileDescriptorSink sink(descriptor);
    ParquetFileWriter writer(sink, sample.columns, sample.options);
    // The value is itself a small JSON text. The name goes in unescaped, so a sample's name must
    // not hold quotes or backslashes.
    writer.addKeyValue("tabulix.test", "{\"file\": \"" + sample.name + "\"}");
    Json rows = Json::array();
    for (int row = 0; row < sample.rows; ++row) {
        const std::vector<Sample> values = sample.makeRow(row);
        Json expected = Json::array();
        for (std::size_t index = 0; index < values.size(); ++index) {
            add(writer, values[index]);
            // The column is needed as well as the value: it gives a decimal its scale and tells
            // binary from text.
            expected.push_back(expectedValue(sample.columns[index], values[index]));
        }
        writer.endRow();
        rows.push_back(std::move(expected));
    }
    // Must come before the descriptor is closed, because the Parquet footer, without which the
    // file cannot be read, stands at the end of the file.
    writer.close();
    ::close(descriptor);
    Json columns = Json::array();
    for (const ParquetColumn& column : sample.columns) {
        columns.push_back({{"name", column.name},
                           {"meaning", meaningName(column.meaning)},
                           {"required", column.required},
                           {"precision", column.precision},
                           {"scale", column.scale}});
    }
    // The lists of pairs become an object. The one after "keyValue" holds two plain strings, so it
    // becomes an array of key and value.
    return {{"file", sample.name},
            {"keyValue", {"tabulix.test", "{\"file\": \"" + sample.name + "\"}"}},
            {"checks", sample.checks},
            {"columns", columns},
            {"rows", rows}};
}

// By default a column is optional and has no precision or scale; only the decimal columns pass
// those.
ParquetColumn column(std::string name, ColumnMeaning meaning, bool required = false,
                     std::uint32_t precision = 0, std::uint32_t scale = 0) {
    return {std::move(name), meaning, required, precision, scale};
}

// Exact up to exponent 38, the largest power of ten that a signed 128-bit integer can hold.
Int128 power10(int exponent) {
    Int128 value = 1;
    for (int at = 0; at < exponent; ++at) {
        value *= 10;
    }
    return value;
}

// Every meaning, optional, with the edge values of each and a null in every column.
SampleFile everyType() {
    SampleFile sample;
    sample.name = "types.parquet";
    sample.columns = {
        column("flag", ColumnMeaning::Boolean),
        column("small", ColumnMeaning::Int16),
        column("count", ColumnMeaning::Int32),
        column("big", ColumnMeaning::Int64),
        column("ratio", ColumnMeaning::Double),
        column("price", ColumnMeaning::Decimal, false, 9, 2),
        column("amount", ColumnMeaning::Decimal, false, 18, 4),
        column("wide", ColumnMeaning::Decimal, false, 20, 0),
        column("huge", ColumnMeaning::Decimal, false, 38, 10),
        column("day", ColumnMeaning::Date),
        column("clock", ColumnMeaning::TimeMillis),
        column("moment", ColumnMeaning::TimestampMillis),
        column("name", ColumnMeaning::String),
        column("blob", ColumnMeaning::Binary),
    };
    // Thirty-eight nines, the largest value for the precision of "huge".
    const Int128 max38 = power10(38) - 1;
    // The first two rows hold the low and high ends, and the third is null throughout. The days
    // and moments in the first two agree: -719162 days of 86400000 ms give -62135596800000, and
    // 2932897 such days less one millisecond give 253402300799999, the last moment of day 2932896.
    const std::vector<std::vector<Sample>> rows = {
        {boolean(true), integer(-32768), integer(std::numeric_limits<std::int32_t>::min()),
         integer(std::numeric_limits<std::int64_t>::min()), real(-0.0), decimal(-999999999),
         decimal(-(power10(18) - 1)), decimal(-(power10(20) - 1)), decimal(-max38),
         integer(-719162), integer(0), integer(-62135596800000), bytes(""), bytes("")},
        {boolean(false), integer(32767), integer(std::numeric_limits<std::int32_t>::max()),
         integer(std::numeric_limits<std::int64_t>::max()), real(0.1), decimal(999999999),
         decimal(power10(18) - 1), decimal(power10(20) - 1), decimal(max38), integer(2932896),
         integer(86399999), integer(253402300799999), bytes("Zürich \xE2\x82\xAC \xF0\x9F\x98\x80"),
         bytes(std::string("\x00\xFF\x7F\x80", 4))},
        {null(), null(), null(), null(), null(), null(), null(), null(), null(), null(), null(),
         null(), null(), null()},
        {boolean(true), integer(0), integer(0), integer(0), real(1e308), decimal(0), decimal(-1),
         decimal(1), decimal(-1), integer(0), integer(45296789), integer(-1),
         bytes("line\none\t\"quoted\""), bytes(std::string(1, '\0'))},
        {boolean(false), integer(-1), integer(-1), integer(-1),
         real(-std::numeric_limits<double>::infinity()), decimal(5), decimal(12345678),
         decimal(-1234567890123456789), decimal(power10(30) + 7), integer(18628), integer(1),
         integer(1609459200123), bytes("a"), bytes("\xFF\xFE")},
        {null(), integer(7), null(), integer(7), real(std::numeric_limits<double>::quiet_NaN()),
         null(), decimal(-50000), null(), decimal(-power10(12)), null(), null(), integer(7), null(),
         bytes("z")},
    };
    sample.rows = static_cast<int>(rows.size());
    // The rows are captured by value because the local list is gone by the time the function is
    // called.
    sample.makeRow = [rows](int row) { return rows[static_cast<std::size_t>(row)]; };
    return sample;
}

// Columns that cannot be null are written as required.
SampleFile requiredColumns() {
    SampleFile sample;
    sample.name = "required.parquet";
    sample.columns = {
        column("id", ColumnMeaning::Int32, true),
        column("code", ColumnMeaning::String, true),
        column("paid", ColumnMeaning::Boolean, true),
        column("total", ColumnMeaning::Decimal, true, 12, 2),
        column("key", ColumnMeaning::Decimal, true, 25, 3),
        column("note", ColumnMeaning::String),
    };
    sample.rows = 300;
    // The values cross zero inside the file: "total" is -851 in row 149, read as -8.51, and 150 in
    // row 150, read as 1.50. "key" reaches 23 digits, within its 25. Only "note" may be null,
    // which it is in every fifth row.
    sample.makeRow = [](int row) {
        return std::vector<Sample>{integer(row),
                                   bytes("C" + std::to_string(row % 7)),
                                   boolean(row % 3 == 0),
                                   decimal(Int128{row} * 1001 - 150000),
                                   decimal(Int128{row - 150} * power10(20)),
                                   row % 5 == 0 ? null() : bytes("n" + std::to_string(row))};
    };
    return sample;
}

// Depends on the row number alone, so every run gives the same data. "text" takes 4001 different
// values before row 4001 repeats row 0, while "group" has only three; the dictionary samples rely
// on that contrast.
std::vector<Sample> mixedRow(int row) {
    return {integer(row * 37 % 1000 - 500),
            row % 11 == 0 ? null() : real(row / 8.0 - 100),
            bytes("value " + std::to_string(row * 7919 % 4001)),
            row % 4 == 0 ? null() : bytes("group " + std::to_string(row % 3)),
            integer(18000 + row % 400),
            integer(std::int64_t{row} * 86400123 - 1000000000),
            decimal(Int128{row} * 3 - 4000),
            row % 13 == 0 ? null() : boolean(row % 2 == 0)};
}

// The order must match the values of mixedRow, as the two are paired by position only.
std::vector<ParquetColumn> mixedColumns() {
    return {column("n", ColumnMeaning::Int64),
            column("x", ColumnMeaning::Double),
            column("text", ColumnMeaning::String),
            column("group", ColumnMeaning::String),
            column("day", ColumnMeaning::Date),
            column("at", ColumnMeaning::TimestampMillis),
            column("cents", ColumnMeaning::Decimal, false, 7, 2),
            column("ok", ColumnMeaning::Boolean)};
}

// No dictionary at all, small pages: every value PLAIN, many pages per chunk.
SampleFile plainPages() {
    SampleFile sample;
    sample.name = "plain.parquet";
    sample.columns = mixedColumns();
    sample.options.dictionary = false;
    // Small against 5000 rows, so that a chunk is split into many pages.
    sample.options.pageBytes = 2000;
    sample.rows = 5000;
    sample.makeRow = mixedRow;
    sample.checks = {{"noDictionary", true}};
    return sample;
}

// A dictionary that outgrows its limit part-way: the chunk holds both kinds of page.
SampleFile dictionaryFallback() {
    SampleFile sample;
    sample.name = "fallback.parquet";
    sample.columns = mixedColumns();
    // Each "text" value has at least 7 bytes, so its 4001 different values need over 28000 and
    // cannot fit; the three "group" values need about 21 and stay in the dictionary. The checks
    // below name these two columns.
    sample.options.dictionaryBytes = 3000;
    sample.options.pageBytes = 4000;
    sample.rows = 5000;
    sample.makeRow = mixedRow;
    sample.checks = {{"dictionaryAndPlain", "text"}, {"dictionaryOnly", "group"}};
    return sample;
}

// Row groups cut by size: the statistics of each must hold for its own rows.
SampleFile severalRowGroups() {
    SampleFile sample;
    sample.name = "rowgroups.parquet";
    sample.columns = mixedColumns();
    // Columns are added in the same order as makeRow appends their values.
    sample.columns.push_back(column("memo", ColumnMeaning::String));
    sample.columns.push_back(column("gone", ColumnMeaning::Int32));
    sample.options.rowGroupBytes = 20000;
    sample.rows = 4000;
    sample.makeRow = [](int row) {
        std::vector<Sample> values = mixedRow(row);
        // Memos too long for the statistics in some row groups only.
        values.push_back(row % 1000 == 999 ? bytes(std::string(MaxStatisticsBytes + 1, 'm'))
                                           : bytes("memo " + std::to_string(row)));
        // This column is null in every row, so no row group has a smallest or largest value to
        // record for it.
        values.push_back(null());
        return values;
    };
    sample.checks = {{"minRowGroups", 4}};
    return sample;
}

SampleFile emptyTable() {
    // Keeps all the columns of types.parquet but has no rows, so makeRow is never called and the
    // file holds only its schema and metadata.
    SampleFile sample = everyType();
    sample.name = "empty.parquet";
    sample.rows = 0;
    return sample;
}

SampleFile uncompressed() {
    // Same columns and rows as required.parquet; apart from the name, only the compression
    // differs.
    SampleFile sample = requiredColumns();
    sample.name = "uncompressed.parquet";
    sample.options.zstdLevel = 0;
    sample.checks = {{"codec", "UNCOMPRESSED"}};
    return sample;
}

}  // namespace

// Writes the samples first and expected.json last. The exit code is 2 for a wrong call, 1 when a
// file cannot be written and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: parquet-samples FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    Json files = Json::array();
    try {
        // The whole list is built before the first file is written.
        for (const SampleFile& sample :
             {everyType(), requiredColumns(), plainPages(), dictionaryFallback(),
              severalRowGroups(), emptyTable(), uncompressed()}) {
            files.push_back(writeSample(folder, sample));
        }
    } catch (const ParquetError& error) {
        std::fprintf(stderr, "parquet-samples: %s\n", error.what());
        return 1;
    }
    std::FILE* out = std::fopen((folder + "/expected.json").c_str(), "w");
    if (out == nullptr) {
        return 1;
    }
    const std::string text = Json{{"files", files}}.dump(1);
    std::fwrite(text.data(), 1, text.size(), out);
    // Text still in the buffer is written by fclose, so its result decides the exit code.
    return std::fclose(out) == 0 ? 0 : 1;
}
