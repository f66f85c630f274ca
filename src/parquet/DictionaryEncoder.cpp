#include "DictionaryEncoder.h"

#include "PlainEncoder.h"

std::uint32_t DictionaryEncoder::indexOf(std::string_view valueBytes) {
    const auto found = m_indices.find(valueBytes);
    if (found != m_indices.end()) {
        return found->second;
    }
    const auto index = static_cast<std::uint32_t>(m_indices.size());
    m_indices.emplace(valueBytes, index);
    if (m_type == PhysicalType::ByteArray) {
        appendPlainByteArray(m_plain, valueBytes);
    } else {
        m_plain += valueBytes;
    }
    return index;
}

void DictionaryEncoder::clear() {
    m_indices.clear();
    m_plain.clear();
}
