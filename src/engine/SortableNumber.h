// Numbers stored so that their bytes, compared one by one, sort as the numbers do: Paradox
// fields and dBASE level 7 values. They are big-endian; an integer has its sign bit flipped; a
// double has the sign bit set when it is 0 or above and every bit inverted when it is below.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

// The bytes (at most 8) as one number, high byte first.
constexpr std::uint64_t bigEndianNumber(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

// The integer of `bytes` bytes (1 to 8) whose stored bits are `stored`.
constexpr std::int64_t sortableInteger(std::uint64_t stored, unsigned bytes) {
    const unsigned unused = 64 - bytes * 8;
    const std::uint64_t flipped = stored ^ std::uint64_t{1} << (bytes * 8 - 1);
    return static_cast<std::int64_t>(flipped << unused) >> unused;  // the width's sign, extended
}

constexpr double sortableDouble(std::uint64_t stored) {
    constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;
    return std::bit_cast<double>((stored & SignBit) != 0 ? stored & ~SignBit : ~stored);
}
