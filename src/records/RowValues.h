// A table's records decoded to typed values, for the exports. The reader of a table knows nothing
// of where its values go; a writer knows nothing of table formats. Both sides meet here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

enum class ValueKind : std::uint8_t {
    Null,
    Integer,    // integer
    Decimal,    // text: exact decimal, an optional '-', digits, optionally '.' and digits;
                // no blanks, no exponent, no '+'
    Double,     // real
    Date,       // integer: days since 1970-01-01, proleptic Gregorian
    Time,       // integer: milliseconds since midnight
    Timestamp,  // integer: milliseconds since 1970-01-01T00:00:00; these formats know no zone
    Boolean,    // integer: 0 or 1
    Text,       // text: UTF-8, trailing blanks and NUL padding trimmed
    Bytes,      // text: the bytes as stored
};

// One field of one record. Views point into the batch that holds the value and stay valid
// while that batch lives.
struct FieldValue {
    ValueKind kind = ValueKind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

// What every value of a column is: its kind when not null, for integers the bytes they are
// stored in, and for decimals the digits in all and after the point (typed formats need them
// up front).
struct ValueColumn {
    ValueKind kind = ValueKind::Text;
    // False where the table says no value may be missing (a key field, a required field). A
    // damaged or blank field still decodes to null: a writer that relies on this checks it.
    bool nullable = true;
    std::uint32_t precision = 0;    // Decimal: digits in all
    std::uint32_t scale = 0;        // Decimal: digits after the point
    std::uint8_t integerBytes = 8;  // Integer: 2, 4 or 8; every value fits a signed integer of it
};

// The integerBytes of a column whose values are stored in storedBytes: 2, 4 or 8.
constexpr std::uint8_t integerBytesFor(std::size_t storedBytes) {
    return storedBytes <= 2 ? 2 : storedBytes <= 4 ? 4 : 8;
}

// A run of consecutive records, row by row: columnCount values a row, in column order.
struct RowBatchView {
    std::size_t columnCount = 0;
    std::span<const FieldValue> values;
    std::span<const std::uint64_t> records;  // 1-based record number of each row
    std::span<const std::uint8_t> deleted;   // 1 where the row is a deleted record

    std::size_t rows() const { return records.size(); }
    std::span<const FieldValue> row(std::size_t index) const {
        return values.subspan(index * columnCount, columnCount);
    }
};

// Where the rows go. Batches come in record order, from one thread at a time.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void rows(const RowBatchView& batch) = 0;
};
