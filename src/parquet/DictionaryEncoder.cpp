/*
 * Gives each distinct value a 32-bit index through a hash table whose slots point into m_entries,
 * which in turn point into m_plain. indexOf looks a value up and adds it if it is new; grow
 * rebuilds the slots alone, so indices already handed out stay valid until clear.
 */
#include "DictionaryEncoder.h"

#include <cstring>
#include <functional>

#include "PlainEncoder.h"

namespace {

constexpr std::size_t FirstSlotCount = 1024;

std::uint64_t hashOf(std::string_view bytes) {
    if (bytes.size() > sizeof(std::uint64_t)) {
        return std::hash<std::string_view>{}(bytes);
    }
    // Numbers: their bits mixed (Fibonacci hashing), so that neighbours spread.
    std::uint64_t bits = 0;
    std::memcpy(&bits, bytes.data(), bytes.size());
    // The length is mixed into the top byte, since zero padding would otherwise make "a" and "a"
    // plus a zero byte hash alike.
    bits ^= bytes.size() << 56;
    bits *= 0x9E3779B97F4A7C15ULL;
    return bits ^ (bits >> 29);
}

}  // namespace

std::uint32_t DictionaryEncoder::indexOf(std::string_view valueBytes) {
    // Slots stay at most half full, so probing always meets a free one: with 512 entries the next
    // call doubles 1024 slots. The first call finds no slots and allocates them here.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        grow();
    }
    const std::uint64_t hash = hashOf(valueBytes);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    while (m_slots[slot] != 0) {
        const Entry& entry = m_entries[m_slots[slot] - 1];
        if (entry.hash == hash && bytesOf(entry) == valueBytes) {
            return m_slots[slot] - 1;
        }
        slot = (slot + 1) & mask;
    }
    if (m_type == PhysicalType::ByteArray) {
        appendPlain(m_plain, static_cast<std::uint32_t>(valueBytes.size()));
    }
    const auto index = static_cast<std::uint32_t>(m_entries.size());
    // The offset is taken after the length prefix went in, so bytesOf yields the value alone.
    m_entries.push_back({hash, static_cast<std::uint32_t>(m_plain.size()),
                         static_cast<std::uint32_t>(valueBytes.size())});
    m_plain += valueBytes;
    m_slots[slot] = index + 1;
    return index;
}

void DictionaryEncoder::grow() {
    const std::size_t count = m_slots.empty() ? FirstSlotCount : m_slots.size() * 2;
    m_slots.assign(count, 0);
    const std::size_t mask = count - 1;
    for (std::uint32_t index = 0; index < m_entries.size(); ++index) {
        // Entries are distinct, so the saved hash is enough and no bytes are compared.
        std::size_t slot = m_entries[index].hash & mask;
        while (m_slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = index + 1;
    }
}

void DictionaryEncoder::clear() {
    m_slots.clear();
    m_entries.clear();
    m_plain.clear();
}
