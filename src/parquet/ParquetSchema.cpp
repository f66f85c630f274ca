/*
 * Maps each column's meaning to the type its values are stored as, and checks schemas and decimal
 * values against the limits of their precision. One table of powers of ten serves both the byte
 * length of fixed-length decimals and the digit check of single values, so the two agree on what a
 * precision can hold. The table lookups clamp the precision, while checkSchema() refuses one
 * outside the range.
 */
#include "ParquetSchema.h"

#include <algorithm>
#include <array>

#include "ParquetError.h"

namespace {

// 10^0 to 10^38, made once.
const std::array<Int128, MaxDecimalPrecision + 1>& powersOfTen() {
    // A function-local static: built by the first caller, and the language makes that
    // initialisation thread-safe.
    static const std::array<Int128, MaxDecimalPrecision + 1> powers = [] {
        std::array<Int128, MaxDecimalPrecision + 1> table{};
        table[0] = 1;
        for (std::size_t at = 1; at < table.size(); ++at) {
            table[at] = table[at - 1] * 10;
        }
        return table;
    }();
    return powers;
}

}  // namespace

PhysicalType ParquetColumn::physicalType() const {
    switch (meaning) {
        case ColumnMeaning::Boolean:
            return PhysicalType::Boolean;
        case ColumnMeaning::Int16:
        case ColumnMeaning::Int32:
        case ColumnMeaning::Date:
        case ColumnMeaning::TimeMillis:
            return PhysicalType::Int32;
        case ColumnMeaning::Int64:
        case ColumnMeaning::TimestampMillis:
            return PhysicalType::Int64;
        case ColumnMeaning::Double:
            return PhysicalType::Double;
        case ColumnMeaning::Decimal:
            // The precision alone chooses the type: 9 digits give Int32, 10 give Int64, 19 give
            // FixedLenByteArray.
            if (precision <= MaxInt32DecimalPrecision) {
                return PhysicalType::Int32;
            }
            return precision <= MaxInt64DecimalPrecision ? PhysicalType::Int64
                                                         : PhysicalType::FixedLenByteArray;
        case ColumnMeaning::String:
        case ColumnMeaning::Binary:
            break;
    }
    return PhysicalType::ByteArray;
}

std::int32_t ParquetColumn::fixedLength() const {
    if (physicalType() != PhysicalType::FixedLenByteArray) {
        return 0;
    }
    // n bytes hold every value below 2^(8n-1); the largest value of the precision is 10^p - 1.
    const Int128 largest = powersOfTen()[std::min(precision, MaxDecimalPrecision)] - 1;
    // For precision 19, 10^19 - 1 still has a bit left after a shift by 63, so 8 bytes are too
    // few; a shift by 71 leaves zero and the length is 9. Precision 38 ends at 16, the width of
    // Int128.
    std::int32_t length = 1;
    while (length < 16 && (largest >> (8 * length - 1)) != 0) {
        ++length;
    }
    return length;
}

void checkSchema(const std::vector<ParquetColumn>& columns) {
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const ParquetColumn& column = columns[index];
        const std::string where = "column " + std::to_string(index + 1);
        if (column.name.empty()) {
            throw ParquetError(where + " has no name");
        }
        if (column.meaning != ColumnMeaning::Decimal) {
            continue;
        }
        if (column.precision < 1 || column.precision > MaxDecimalPrecision) {
            throw ParquetError(where + ": decimal precision " + std::to_string(column.precision) +
                               " is outside 1 to " + std::to_string(MaxDecimalPrecision));
        }
        // Equal is allowed: precision 4 with scale 4 holds only fractions.
        if (column.scale > column.precision) {
            throw ParquetError(where + ": decimal scale " + std::to_string(column.scale) +
                               " is larger than its precision " + std::to_string(column.precision));
        }
    }
}

bool decimalFits(std::uint32_t precision, Int128 unscaled) {
    // Precision 2 gives the limit 100, so 99 and -99 fit and 100 does not. The clamp keeps the
    // index inside the table.
    const Int128 limit = powersOfTen()[std::min(precision, MaxDecimalPrecision)];
    return unscaled < limit && unscaled > -limit;
}
