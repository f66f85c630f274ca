// PLAIN encoding: fixed-width values little-endian, byte arrays after a 4-byte length,
// fixed-length byte arrays as they are. Booleans are packed apart (BooleanPacker).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <typename Number>
void appendPlain(std::string& out, Number value) {
    static_assert(std::endian::native == std::endian::little, "the format is little-endian");
    char bytes[sizeof(Number)];
    std::memcpy(bytes, &value, sizeof(Number));
    out.append(bytes, sizeof(Number));
}

inline void appendPlainByteArray(std::string& out, std::string_view value) {
    appendPlain(out, static_cast<std::uint32_t>(value.size()));
    out += value;
}

// Booleans one bit each, the first value in the lowest bit.
class BooleanPacker {
public:
    void append(bool value) {
        if (m_count % 8 == 0) {
            m_bytes += '\0';
        }
        if (value) {
            m_bytes.back() = static_cast<char>(m_bytes.back() | (1 << (m_count % 8)));
        }
        ++m_count;
    }
    const std::string& bytes() const { return m_bytes; }
    void clear() {
        m_bytes.clear();
        m_count = 0;
    }

private:
    std::string m_bytes;
    std::size_t m_count = 0;
};
