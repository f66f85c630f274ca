// A column chunk's dictionary: each distinct value once, in order of first sight, PLAIN-encoded
// for the dictionary page; the data pages carry each value's index into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ParquetEnums.h"

class DictionaryEncoder {
public:
    explicit DictionaryEncoder(PhysicalType type) : m_type(type) {}

    // The index of the value given as its PLAIN bytes (byte arrays without their length).
    std::uint32_t indexOf(std::string_view valueBytes);

    std::uint32_t size() const { return static_cast<std::uint32_t>(m_indices.size()); }
    // The dictionary page's values.
    const std::string& plainBytes() const { return m_plain; }
    void clear();

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view value) const {
            return std::hash<std::string_view>{}(value);
        }
    };

    PhysicalType m_type;
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> m_indices;
    std::string m_plain;
};
