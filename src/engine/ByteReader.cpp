/*
 * Assembles integers byte by byte, so neither the host's byte order nor alignment matters. The
 * integer and string reads go through bytes(), which alone sets the failure flag.
 * requireReadsInside() later turns that flag into an exception.
 */
#include "ByteReader.h"

#include <algorithm>
#include <string>

#include "EngineError.h"

std::span<const std::uint8_t> ByteReader::bytes(std::uint64_t offset, std::uint64_t count) const {
    if (!contains(offset, count)) {
        m_failed = true;
        return {};
    }
    // An empty range at the very end passes the check, so an empty result alone does not mean
    // failure.
    return m_bytes.subspan(offset, count);
}

std::uint8_t ByteReader::u8(std::uint64_t offset) const {
    const auto b = bytes(offset, 1);
    return b.empty() ? 0 : b[0];
}

std::uint16_t ByteReader::u16(std::uint64_t offset) const {
    const auto b = bytes(offset, 2);
    return b.empty() ? 0 : static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t ByteReader::u32(std::uint64_t offset) const {
    const auto b = bytes(offset, 4);
    if (b.empty())
        return 0;
    // Widened before shifting, so a top byte of 0x80 or more never reaches a sign bit.
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

std::uint32_t ByteReader::u32be(std::uint64_t offset) const {
    const auto b = bytes(offset, 4);
    if (b.empty())
        return 0;
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
           std::uint32_t{b[3]};
}

std::string_view ByteReader::cStringView(std::uint64_t offset, std::uint64_t count) const {
    const auto b = bytes(offset, count);
    // After a failed read both ends are equal, giving an empty view.
    const auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
    return {reinterpret_cast<const char*>(b.data()), static_cast<std::size_t>(end - b.begin())};
}

std::uint64_t ByteReader::find(std::uint8_t value, std::uint64_t offset, std::uint64_t end) const {
    // Clamped without marking failure: over 10 bytes, an end of 20 returns 10 when nothing
    // matches.
    end = std::min<std::uint64_t>(end, m_bytes.size());
    for (std::uint64_t i = offset; i < end; ++i) {
        if (m_bytes[i] == value)
            return i;
    }
    return end;
}

void requireReadsInside(const ByteReader& reader, std::string_view what) {
    if (!reader.ok())
        throw EngineError("The table's header ends in the middle of its " + std::string(what));
}
