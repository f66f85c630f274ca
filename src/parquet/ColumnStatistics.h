// The smallest and largest value and the count of nulls of a page or column chunk, compared in the sort
// order the column's type has in Parquet: signed for integers, decimals, dates and times;
// numeric for doubles with NaN left out; byte by byte, unsigned, for text and bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ParquetSchema.h"

struct StatisticsValues {
    std::int64_t nullCount = 0;
    // PLAIN bytes of the bounds, without the length of byte arrays; absent when no value counts
    // or a bound is too long to be worth carrying in the footer.
    std::optional<std::string> min;
    std::optional<std::string> max;
};

class ColumnStatistics {
public:
    explicit ColumnStatistics(const ParquetColumn& column);

    void addNull() { ++m_nullCount; }
    void addBoolean(bool value);
    void addInt32(std::int32_t value) { addInteger(value); }
    void addInt64(std::int64_t value) { addInteger(value); }
    void addDouble(double value);
    void addBytes(std::string_view value);
    // Takes in the values of other (a page of this chunk), as if each had been added here.
    void absorb(const ColumnStatistics& other);

    StatisticsValues values() const;
    void clear();

private:
    void addInteger(std::int64_t value);
    bool bytesLess(std::string_view left, std::string_view right) const;

    PhysicalType m_type;
    bool m_signedBytes = false;  // fixed-length decimals: two's complement, high byte first
    std::int64_t m_nullCount = 0;
    bool m_any = false;
    std::int64_t m_minInteger = 0;
    std::int64_t m_maxInteger = 0;
    double m_minDouble = 0;
    double m_maxDouble = 0;
    std::string m_minBytes;
    std::string m_maxBytes;
};

// Bounds longer than this are left out: a memo's text has no place in every footer.
constexpr std::size_t MaxStatisticsBytes = 512;
