// A few bytes that a text writer must treat apart (quotes, separators, escapes, NUL), found in
// text sixteen bytes at a time: every text value of a table passes through such a look.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

template <std::size_t Count>
class ByteSet {
public:
    explicit ByteSet(const char (&members)[Count + 1]) noexcept {
        for (std::size_t i = 0; i < Count; ++i) {
#if defined(__SSE2__)
            m_members[i] = _mm_set1_epi8(members[i]);
#endif
            m_marked[static_cast<unsigned char>(members[i])] = true;
        }
    }

    bool contains(char byte) const {
        return m_marked[static_cast<unsigned char>(byte)];
    }

    // Where the first member lies in text; text.size() when none does.
    std::size_t find(std::string_view text) const {
        std::size_t at = 0;
#if defined(__SSE2__)
        const char* data = text.data();
        const std::size_t size = text.size();
        if (size >= Block) {
            for (; size - at >= Block; at += Block)
                if (const unsigned mask = marked(_mm_loadu_si128(block(data + at))); mask != 0)
                    return at + static_cast<std::size_t>(std::countr_zero(mask));
            // The last sixteen bytes, overlapping ones already looked at that hold no member.
            if (at == size)
                return size;
            const unsigned mask = marked(_mm_loadu_si128(block(data + size - Block)));
            return mask == 0 ? size
                             : size - Block + static_cast<std::size_t>(std::countr_zero(mask));
        }
        if (size >= Half) {
            // The first eight bytes and the last eight, overlapping where fewer than sixteen.
            const __m128i low = _mm_loadl_epi64(block(data));
            const __m128i high = _mm_loadl_epi64(block(data + size - Half));
            const unsigned mask = marked(_mm_unpacklo_epi64(low, high));
            if (mask == 0)
                return size;
            const auto first = static_cast<std::size_t>(std::countr_zero(mask));
            return first < Half ? first : size - Block + first;
        }
#endif
        while (at < text.size() && !contains(text[at])) ++at;
        return at;
    }

private:
    static constexpr std::size_t Block = 16;
    static constexpr std::size_t Half = 8;

#if defined(__SSE2__)
    static const __m128i* block(const char* at) {
        return reinterpret_cast<const __m128i*>(at);
    }

    // Bit i set where byte i is a member.
    unsigned marked(__m128i bytes) const {
        __m128i found = _mm_setzero_si128();
        for (const __m128i member : m_members)
            found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, member));
        return static_cast<unsigned>(_mm_movemask_epi8(found));
    }
#endif

#if defined(__SSE2__)
    __m128i m_members[Count]{};  // each member in all sixteen bytes
#endif
    std::array<bool, 256> m_marked{};
};

template <std::size_t Size>
ByteSet(const char (&)[Size]) -> ByteSet<Size - 1>;
