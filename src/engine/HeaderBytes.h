// Limits and wording shared by the readers of both formats.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// Both formats keep the header length in 16 bits, so no header reaches past 64 KiB.
constexpr std::uint64_t MaxHeaderBytes = std::uint64_t{64} * 1024;
// Read at once on opening: most headers end within it, and one read costs less than two.
constexpr std::size_t FirstReadBytes = 4096;

// "0x8B": how messages show a stored byte.
inline std::string hexByte(std::uint8_t value) {
    constexpr char Digits[] = "0123456789ABCDEF";
    return std::string("0x") + Digits[value >> 4] + Digits[value & 0x0F];
}

// "YYYY-MM-DD" when the year, month and day make a real date; nothing otherwise.
inline std::optional<std::string> isoDate(int year, unsigned month, unsigned day) {
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    if (!date.ok() || year < 0 || year > 9999)
        return std::nullopt;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
    return std::string(text, static_cast<std::size_t>(length));
}
