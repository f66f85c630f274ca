// One bit per block of a memo file: which blocks a memo already took.
#pragma once

#include <cstdint>
#include <vector>

class BlockBitmap {
public:
    // blocks: the file's real block count, never a count it claims. Blocks past limit are not
    // tracked (their sharing goes unseen), so that memory stays bounded.
    BlockBitmap(std::uint64_t blocks, std::uint64_t limit)
        : m_tracked(blocks < limit ? blocks : limit), m_words((m_tracked + 63) / 64) {}

    // Marks [first, first + count); false when one of them was marked before (marking stops
    // there, so each bit is set once however the pointers run).
    bool claim(std::uint64_t first, std::uint64_t count) {
        for (std::uint64_t block = first; block < first + count && block < m_tracked; ++block) {
            std::uint64_t& word = m_words[block / 64];
            const std::uint64_t bit = std::uint64_t{1} << (block % 64);
            if ((word & bit) != 0)
                return false;
            word |= bit;
        }
        return true;
    }
    bool claimed(std::uint64_t block) const {
        return block < m_tracked && (m_words[block / 64] >> (block % 64) & 1) != 0;
    }

private:
    std::uint64_t m_tracked;
    std::vector<std::uint64_t> m_words;
};
