/*
 * Supplies what index readers share: a budgeted byte source in memory, text and offset formatting,
 * and checks that turn a bad position or a failed reader into a fault.
 */
#include "XbaseIndex.h"

#include <algorithm>
#include <cstdio>

#include "EngineError.h"

std::vector<std::uint8_t> MemoryIndexSource::read(std::uint64_t offset, std::size_t count) {
    if (offset >= m_bytes.size())
        return {};
    const std::uint64_t wanted = std::min<std::uint64_t>(count, m_bytes.size() - offset);
    if (wanted > m_budget - m_bytesRead)
        throw EngineError("more would have to be read than a sane file of its kind needs");
    // Charged in full, since a read from memory cannot come up short.
    m_bytesRead += wanted;
    const auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    return {first, first + static_cast<std::ptrdiff_t>(wanted)};
}

std::string storedText(const ByteReader& reader, std::uint64_t offset, std::uint64_t count) {
    std::string_view text = reader.cStringView(offset, count);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

void requireOk(const ByteReader& reader, const std::string& fault) {
    if (!reader.ok())
        throw EngineError(fault);
}

std::string tagPlace(std::size_t number, std::uint64_t offset) {
    return "tag " + std::to_string(number) + " (header at " + hexText(offset) + ")";
}

// Names the first rule a tag's header position breaks. Testing offset against fileSize first keeps
// the subtraction from wrapping: with fileSize 1000 and headerBytes 512, offset 488 just fits and
// 489 does not. Only an offset that passes the range checks enters seen, which must be shared by
// the tags compared.
HeaderFault tagHeaderFault(std::uint64_t offset, std::uint64_t headerBytes,
                           std::uint64_t firstOffset, std::uint64_t fileSize,
                           std::set<std::uint64_t>& seen) {
    if (offset < firstOffset)
        return "lies inside the file's header";
    if (offset > fileSize || headerBytes > fileSize - offset)
        return "lies past the end of the file";
    if (!seen.insert(offset).second)
        return "lies where an earlier tag's header lies";
    return std::nullopt;
}

std::string hexText(std::uint64_t offset) {
    // Room for 0x, 16 digits and the NUL.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(offset));
    return text;
}
