/*
 * Gives the index readers their bounded reads from memory and the small checks and texts they
 * share. Each read of MemoryIndexSource goes through spend, which cuts it at the end of the bytes
 * and charges what is left to the budget.
 */
#include "xbase/XbaseIndex.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "EngineError.h"

std::uint64_t MemoryIndexSource::spend(std::uint64_t offset, std::uint64_t count) {
    // This also keeps the subtraction below from wrapping when offset is past the end.
    if (offset >= m_bytes.size())
        return 0;
    const std::uint64_t wanted = std::min<std::uint64_t>(count, m_bytes.size() - offset);
    // m_bytesRead never exceeds m_budget, so the difference cannot wrap, as a sum with wanted
    // could.
    if (wanted > m_budget - m_bytesRead)
        throw EngineError("more would have to be read than a sane file of its kind needs");
    m_bytesRead += wanted;
    return wanted;
}

std::span<const std::uint8_t> MemoryIndexSource::first() {
    const std::uint64_t count = std::min<std::uint64_t>(IndexFirstReadBytes, m_bytes.size());
    // Charged on the first call only; later calls give the same bytes for free.
    if (!m_firstRead)
        spend(0, count);
    m_firstRead = true;
    return m_bytes.first(count);
}

std::span<const std::uint8_t> MemoryIndexSource::read(std::uint64_t offset, std::size_t count) {
    const std::uint64_t wanted = spend(offset, count);
    // subspan must not be given an offset past the end, so an empty read returns before it.
    return wanted == 0 ? std::span<const std::uint8_t>() : m_bytes.subspan(offset, wanted);
}

std::string storedText(const ByteReader& reader, std::uint64_t offset, std::uint64_t count) {
    std::string_view text = reader.cStringView(offset, count);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

void requireOk(const ByteReader& reader, const std::string& fault) {
    if (!reader.ok())
        throw EngineError(fault);
}

std::string tagPlace(std::size_t number, std::uint64_t offset) {
    return "tag " + std::to_string(number) + " (header at " + hexText(offset) + ")";
}

HeaderFault tagHeaderFault(std::uint64_t offset, std::uint64_t headerBytes,
                           std::uint64_t firstOffset, std::uint64_t fileSize,
                           std::set<std::uint64_t>& seen) {
    if (offset < firstOffset)
        return "lies inside the file's header";
    // Compared by subtraction so that a huge offset cannot overflow. In a 4096-byte file a
    // 982-byte header fits at 3072 (1024 left) but not at 3584 (512 left).
    if (offset > fileSize || headerBytes > fileSize - offset)
        return "lies past the end of the file";
    if (!seen.insert(offset).second)
        return "lies where an earlier tag's header lies";
    return std::nullopt;
}

std::string hexText(std::uint64_t offset) {
    // 16 hex digits hold any 64-bit value, so to_chars has room for each offset.
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), offset, 16).ptr;
    return "0x" + std::string(std::begin(digits), end);
}
