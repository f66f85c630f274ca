/*
 * Turns decimal text into a scaled 128-bit integer without passing through floating point. The
 * text is split at its first point, then both parts feed one digit accumulator, and the sign is
 * applied last: "-12.5" at scale 2 becomes -1250.
 */
#include "UnscaledDecimal.h"

#include "ParquetSchema.h"

std::optional<Int128> unscaledDecimal(std::string_view text, std::uint32_t scale) {
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // "5." and ".5" pass, while "", "-" and "." hold no digit and fail.
    if ((whole.empty() && fraction.empty()) || fraction.size() > scale) {
        return std::nullopt;
    }
    Int128 value = 0;
    std::uint32_t digits = 0;
    auto append = [&](char digit) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        if (value != 0 || digit != '0') {
            ++digits;  // leading zeros take no room
        }
        // Counted before the multiplication, which a 39th digit would overflow.
        if (digits > MaxDecimalPrecision) {
            return false;
        }
        value = value * 10 + (digit - '0');
        return true;
    };
    for (const char digit : whole) {
        if (!append(digit)) {
            return std::nullopt;
        }
    }
    // Missing places are filled with zeros, which count towards the precision limit once the value
    // is nonzero. A second point fails here as a non-digit.
    for (std::uint32_t at = 0; at < scale; ++at) {
        if (!append(at < fraction.size() ? fraction[at] : '0')) {
            return std::nullopt;
        }
    }
    return negative ? -value : value;
}
