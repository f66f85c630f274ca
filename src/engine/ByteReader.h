// Bounds-checked reads (little-endian unless named otherwise) from an untrusted byte span.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Every read checks the bounds. A read outside them returns zeros (or nothing) and marks the
// reader failed for good, so a run of reads is checked once with ok() afterwards and no zero
// from past the end can pass for data.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint64_t size() const { return m_bytes.size(); }
    // False once any read has gone outside the span; stays false.
    bool ok() const { return !m_failed; }
    // True when [offset, offset + count) lies inside the span; never overflows.
    bool contains(std::uint64_t offset, std::uint64_t count) const {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }

    std::uint8_t u8(std::uint64_t offset) const;
    std::uint16_t u16(std::uint64_t offset) const;
    std::uint32_t u32(std::uint64_t offset) const;
    // High byte first, as some index and container fields are stored.
    std::uint32_t u32be(std::uint64_t offset) const;
    std::int16_t i16(std::uint64_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::int32_t i32(std::uint64_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
    // The bytes [offset, offset + count) as they stand.
    std::span<const std::uint8_t> bytes(std::uint64_t offset, std::uint64_t count) const;
    // The bytes from offset up to the first NUL within count bytes (all of them if none).
    std::string cString(std::uint64_t offset, std::uint64_t count) const {
        return std::string(cStringView(offset, count));
    }
    // The same bytes, not copied: valid as long as the bytes the reader reads.
    std::string_view cStringView(std::uint64_t offset, std::uint64_t count) const;
    // Offset of the first byte equal to value in [offset, end), or end when there is none.
    std::uint64_t find(std::uint8_t value, std::uint64_t offset, std::uint64_t end) const;

private:
    std::span<const std::uint8_t> m_bytes;
    mutable bool m_failed = false;
};

// Ends a run of reads that checks its bounds beforehand: a read that went past the bytes all the
// same is a fault of the reader, never data, so the file is refused (EngineError: "the header
// ends before its " + what).
void requireReadsInside(const ByteReader& reader, std::string_view what);
