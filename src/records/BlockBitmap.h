// Which blocks of a file a check already took: one bit per block up to a limit, and past it
// the ranges taken, one entry per claim, so that no claim goes unseen however far it lies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

class BlockBitmap {
public:
    // blocks: the file's real block count, never a count it claims. Bits are kept for the
    // first limit blocks (memory bounded by limit); claims past them cost one range each.
    BlockBitmap(std::uint64_t blocks, std::uint64_t limit)
        : m_tracked(std::min(blocks, limit)), m_words((m_tracked + 63) / 64) {}

    // Marks [first, first + count); false when one of them was marked before (marking stops
    // there, so each block is marked once however the pointers run).
    bool claim(std::uint64_t first, std::uint64_t count) {
        const std::uint64_t end = first + count;
        for (std::uint64_t block = first; block < end && block < m_tracked; ++block) {
            std::uint64_t& word = m_words[block / 64];
            const std::uint64_t bit = std::uint64_t{1} << (block % 64);
            if ((word & bit) != 0)
                return false;
            word |= bit;
        }
        return end <= m_tracked || claimRange(std::max(first, m_tracked), end);
    }
    bool claimed(std::uint64_t block) const {
        if (block < m_tracked)
            return (m_words[block / 64] >> (block % 64) & 1) != 0;
        const auto after = m_ranges.upper_bound(block);
        return after != m_ranges.begin() && std::prev(after)->second > block;
    }

private:
    // [first, end) past the bits: the ranges are kept apart and sorted, first -> end.
    bool claimRange(std::uint64_t first, std::uint64_t end) {
        if (claimed(first))
            return false;
        auto next = m_ranges.lower_bound(first);
        const bool overlaps = next != m_ranges.end() && next->first < end;
        if (overlaps)
            end = next->first;
        const auto previous = next == m_ranges.begin() ? m_ranges.end() : std::prev(next);
        if (previous != m_ranges.end() && previous->second == first) {
            first = previous->first;
            m_ranges.erase(previous);
        }
        if (next != m_ranges.end() && next->first == end) {
            end = next->second;
            m_ranges.erase(next);
        }
        m_ranges.emplace(first, end);
        return !overlaps;
    }

    std::uint64_t m_tracked;
    std::vector<std::uint64_t> m_words;
    std::map<std::uint64_t, std::uint64_t> m_ranges;
};
