// Bounds-checked little-endian reads from an untrusted byte span.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Every read checks the bounds. A read outside them returns zeros and marks the reader failed;
// the failure is sticky, so a run of reads can be checked once with ok().
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint64_t size() const { return m_bytes.size(); }
    bool ok() const { return m_ok; }
    // True when [offset, offset + count) lies inside the span; never overflows.
    bool contains(std::uint64_t offset, std::uint64_t count) const {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }

    std::uint8_t u8(std::uint64_t offset);
    std::uint16_t u16(std::uint64_t offset);
    std::uint32_t u32(std::uint64_t offset);
    std::int16_t i16(std::uint64_t offset) { return static_cast<std::int16_t>(u16(offset)); }
    std::int32_t i32(std::uint64_t offset) { return static_cast<std::int32_t>(u32(offset)); }
    // The bytes [offset, offset + count) as they stand.
    std::span<const std::uint8_t> bytes(std::uint64_t offset, std::uint64_t count);
    // The bytes from offset up to the first NUL within count bytes (all of them if none).
    std::string cString(std::uint64_t offset, std::uint64_t count);
    // Offset of the first byte equal to value in [offset, end), or end when there is none.
    std::uint64_t find(std::uint8_t value, std::uint64_t offset, std::uint64_t end) const;

private:
    std::span<const std::uint8_t> m_bytes;
    bool m_ok = true;
};
