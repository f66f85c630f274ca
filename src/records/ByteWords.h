// Eight bytes tested at once as one 64-bit word, the first byte the lowest.
#pragma once

#include <cstdint>

inline constexpr std::uint64_t OneInEachByte = 0x0101010101010101;
inline constexpr std::uint64_t HighBitOfEachByte = 0x8080808080808080;

// Whether all eight bytes are ASCII digits: taking '0' from a byte below it, or adding enough
// to pass 0x7F to one above '9', sets some byte's high bit.
constexpr bool eightDigits(std::uint64_t word) {
    return (((word - OneInEachByte * '0') | (word + OneInEachByte * (0x7F - '9'))) &
            HighBitOfEachByte) == 0;
}
