// The columns of a Parquet file as its writer sees them: a name, what the values mean, and
// whether a value may be missing. The stored (physical) type follows from the meaning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ParquetEnums.h"

enum class ColumnMeaning : std::uint8_t {
    Boolean,
    Int16,
    Int32,
    Int64,
    Double,
    Decimal,          // exact, precision and scale given; stored by precision
    Date,             // days since 1970-01-01
    TimeMillis,       // milliseconds since midnight, no zone
    TimestampMillis,  // milliseconds since 1970-01-01T00:00, no zone
    String,           // UTF-8 text
    Binary,           // bytes
};

struct ParquetColumn {
    std::string name;
    ColumnMeaning meaning = ColumnMeaning::String;
    bool required = false;
    std::uint32_t precision = 0;  // Decimal: digits in all, 1 to MaxDecimalPrecision
    std::uint32_t scale = 0;      // Decimal: digits after the point, at most the precision

    PhysicalType physicalType() const;
    // FIXED_LEN_BYTE_ARRAY decimals: the fewest bytes whose two's complement holds every value.
    std::int32_t fixedLength() const;
};

// 128-bit unscaled values hold 38 digits.
constexpr std::uint32_t MaxDecimalPrecision = 38;
// INT32 holds every 9-digit decimal, INT64 every 18-digit one; longer ones are fixed-length.
constexpr std::uint32_t MaxInt32DecimalPrecision = 9;
constexpr std::uint32_t MaxInt64DecimalPrecision = 18;

// Throws ParquetError naming the column when it cannot be written (empty name, bad decimal).
void checkSchema(const std::vector<ParquetColumn>& columns);

// True when unscaled has at most precision digits.
bool decimalFits(std::uint32_t precision, Int128 unscaled);
