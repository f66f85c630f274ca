/*
 * Tracks the null count, minimum and maximum of a column's values, for a page or a whole chunk.
 * The add methods widen the bounds, absorb() merges another object's result, and values() encodes
 * the bounds in the column's physical type. Booleans share the integer bounds. Until m_any is set
 * the bounds mean nothing, and the first value replaces them outright.
 */
#include "ColumnStatistics.h"

#include <algorithm>
#include <cmath>

#include "PlainEncoder.h"

ColumnStatistics::ColumnStatistics(const ParquetColumn& column)
    : m_type(column.physicalType()),
      m_signedBytes(column.physicalType() == PhysicalType::FixedLenByteArray) {}

void ColumnStatistics::addInteger(std::int64_t value) {
    if (!m_any) {
        m_minInteger = m_maxInteger = value;
        m_any = true;
        return;
    }
    m_minInteger = std::min(m_minInteger, value);
    m_maxInteger = std::max(m_maxInteger, value);
}

void ColumnStatistics::addBoolean(bool value) {
    addInteger(value ? 1 : 0);
}

void ColumnStatistics::addDouble(double value) {
    // NaN has no order: taken as the first bound it would stay there, since comparisons with it
    // are false. A column of NaN alone therefore gets no bounds.
    if (std::isnan(value)) {
        return;
    }
    if (!m_any) {
        m_minDouble = m_maxDouble = value;
        m_any = true;
        return;
    }
    m_minDouble = std::min(m_minDouble, value);
    m_maxDouble = std::max(m_maxDouble, value);
}

// With m_signedBytes the first byte carries the sign, as in big-endian two's complement: 0xFF (-1)
// sorts before 0x01, though unsigned it would come after. Once the first bytes match, unsigned
// order decides.
bool ColumnStatistics::bytesLess(std::string_view left, std::string_view right) const {
    if (m_signedBytes && !left.empty() && !right.empty() && left[0] != right[0]) {
        return static_cast<std::int8_t>(left[0]) < static_cast<std::int8_t>(right[0]);
    }
    return std::lexicographical_compare(
        left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
            // Plain char may be signed, which would put 0x80 before 0x7F.
            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
        });
}

void ColumnStatistics::addBytes(std::string_view value) {
    // A bound is kept to one byte more than is ever written: enough to tell that it is too long,
    // and it orders against every value that could still be written as the whole value would.
    const std::string_view kept = value.substr(0, MaxStatisticsBytes + 1);
    if (!m_any) {
        m_minBytes = m_maxBytes = kept;
        m_any = true;
        return;
    }
    // A value below the minimum cannot also exceed the maximum, so the second test is needed only
    // when the first fails.
    if (bytesLess(value, m_minBytes)) {
        m_minBytes = kept;
    } else if (bytesLess(m_maxBytes, value)) {
        m_maxBytes = kept;
    }
}

// Both objects must describe the same column. Nulls are added before the early return, so a page
// of nulls alone still counts.
void ColumnStatistics::absorb(const ColumnStatistics& other) {
    m_nullCount += other.m_nullCount;
    if (!other.m_any) {
        return;
    }
    if (!m_any) {
        // The assignment below would overwrite the sum: with 3 nulls here and 2 in other, 5 must
        // survive, not 2.
        const std::int64_t nullCount = m_nullCount;
        *this = other;
        m_nullCount = nullCount;
        return;
    }
    m_minInteger = std::min(m_minInteger, other.m_minInteger);
    m_maxInteger = std::max(m_maxInteger, other.m_maxInteger);
    m_minDouble = std::min(m_minDouble, other.m_minDouble);
    m_maxDouble = std::max(m_maxDouble, other.m_maxDouble);
    // The bounds kept are cut one byte past the longest written, and order as the values do.
    if (bytesLess(other.m_minBytes, m_minBytes)) {
        m_minBytes = other.m_minBytes;
    }
    if (bytesLess(m_maxBytes, other.m_maxBytes)) {
        m_maxBytes = other.m_maxBytes;
    }
}

StatisticsValues ColumnStatistics::values() const {
    StatisticsValues result;
    result.nullCount = m_nullCount;
    if (!m_any) {
        return result;
    }
    std::string min;
    std::string max;
    switch (m_type) {
        case PhysicalType::Boolean:
            min += static_cast<char>(m_minInteger);
            max += static_cast<char>(m_maxInteger);
            break;
        case PhysicalType::Int32:
            appendPlain(min, static_cast<std::int32_t>(m_minInteger));
            appendPlain(max, static_cast<std::int32_t>(m_maxInteger));
            break;
        case PhysicalType::Int64:
            appendPlain(min, m_minInteger);
            appendPlain(max, m_maxInteger);
            break;
        case PhysicalType::Double:
            // Zero bounds are written as -0 and +0 so that readers never skip the other zero.
            appendPlain(min, m_minDouble == 0 ? -0.0 : m_minDouble);
            appendPlain(max, m_maxDouble == 0 ? +0.0 : m_maxDouble);
            break;
        case PhysicalType::ByteArray:
        case PhysicalType::FixedLenByteArray:
            // One overlong bound drops both, leaving just the null count. A cut maximum would sort
            // below the value it came from and so would not bound it.
            if (m_minBytes.size() > MaxStatisticsBytes || m_maxBytes.size() > MaxStatisticsBytes) {
                return result;
            }
            min = m_minBytes;
            max = m_maxBytes;
            break;
    }
    result.min = std::move(min);
    result.max = std::move(max);
    return result;
}

// The numeric bounds can stay, because with m_any false the next value overwrites them.
void ColumnStatistics::clear() {
    m_nullCount = 0;
    m_any = false;
    m_minBytes.clear();
    m_maxBytes.clear();
}
