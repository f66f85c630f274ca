// A column chunk's dictionary: each distinct value once, in order of first sight, PLAIN-encoded
// for the dictionary page; the data pages carry each value's index into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ParquetEnums.h"

class DictionaryEncoder {
public:
    explicit DictionaryEncoder(PhysicalType type) : m_type(type) {}

    // The index of the value given as its PLAIN bytes (byte arrays without their length).
    std::uint32_t indexOf(std::string_view valueBytes);

    std::uint32_t size() const { return static_cast<std::uint32_t>(m_entries.size()); }
    // The dictionary page's values.
    const std::string& plainBytes() const { return m_plain; }
    void clear();

private:
    // Where a value's bytes lie in m_plain.
    struct Entry {
        std::uint64_t hash;
        std::uint32_t offset;
        std::uint32_t length;
    };

    std::string_view bytesOf(const Entry& entry) const {
        return std::string_view(m_plain).substr(entry.offset, entry.length);
    }
    void grow();

    PhysicalType m_type;
    // Open addressing, a power of two in size: entry index + 1, or 0 for a free slot. Every
    // value of a large table passes through here; a node-based map cost a quarter of an
    // export's time.
    std::vector<std::uint32_t> m_slots;
    std::vector<Entry> m_entries;
    std::string m_plain;
};
