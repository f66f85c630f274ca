#include "ShortestDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int MostDigits = 17;  // always enough for a double to read back

// A decimal number as digits and the power of ten of the last one: 15 and -1 are 1.5.
struct Decimal {
    std::uint64_t digits = 0;
    int exponent = 0;
};

// Written as an integer and a power of ten, text that strtod reads the same in any locale.
bool readsBackAs(const Decimal& decimal, double value) {
    char text[48];
    char* end = std::to_chars(text, text + 20, decimal.digits).ptr;
    *end++ = 'e';
    *std::to_chars(end, text + sizeof text - 1, decimal.exponent).ptr = '\0';
    return std::strtod(text, nullptr) == value;
}

// `value` (positive, finite) rounded to `count` significant digits. The decimal point printf
// writes may be a comma or a longer mark in some locales, so only digits and the exponent are
// taken from its text.
Decimal roundedTo(double value, int count) {
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%.*e", count - 1, value);
    const char* const end = text + std::clamp(length, 0, static_cast<int>(sizeof text) - 1);
    Decimal decimal;
    const char* at = text;
    for (; at != end && *at != 'e'; ++at)
        if (*at >= '0' && *at <= '9')
            decimal.digits = decimal.digits * 10 + static_cast<unsigned>(*at - '0');
    if (at != end && *++at == '+')
        ++at;
    int power = 0;
    std::from_chars(at, end, power);
    decimal.exponent = power - (count - 1);
    return decimal;
}

// The shortest digits that read back, and among those the nearest: printf's nearest rounding,
// or at a power of two (where the values that read back lie unevenly around it) a neighbour.
Decimal shortestDigits(double value) {
    for (int count = 1; count < MostDigits; ++count) {
        const Decimal nearest = roundedTo(value, count);
        if (readsBackAs(nearest, value))
            return nearest;
        for (const std::uint64_t neighbour : {nearest.digits - 1, nearest.digits + 1}) {
            const Decimal candidate{neighbour, nearest.exponent};
            if (neighbour != 0 && readsBackAs(candidate, value))
                return candidate;
        }
    }
    return roundedTo(value, MostDigits);
}

// A whole number is written out in full, every digit exact, as std::to_chars does: not the
// shortest digits padded with zeros, which are as long.
std::string withoutExponent(double value, const std::string& digits, int exponent) {
    if (exponent > 0) {
        char text[320];  // the largest double has 309 digits
        const int length = std::snprintf(text, sizeof text, "%.0f", value);
        return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, 319)));
    }
    const auto places = static_cast<std::size_t>(-exponent);
    if (places == 0)
        return digits;
    if (places < digits.size())
        return digits.substr(0, digits.size() - places) + '.' +
               digits.substr(digits.size() - places);
    return "0." + std::string(places - digits.size(), '0') + digits;
}

std::size_t lengthWithoutExponent(std::size_t count, int exponent) {
    if (exponent >= 0)
        return count + static_cast<std::size_t>(exponent);
    const auto places = static_cast<std::size_t>(-exponent);
    return places < count ? count + 1 : places + 2;  // "12.5" or "0.0125"
}

std::string withExponent(const std::string& digits, int exponent) {
    const int power = exponent + static_cast<int>(digits.size()) - 1;
    std::string text = digits.substr(0, 1);
    if (digits.size() > 1)
        text += '.' + digits.substr(1);
    text += power < 0 ? "e-" : "e+";
    const std::string magnitude = std::to_string(std::abs(power));
    if (magnitude.size() < 2)
        text += '0';  // at least two digits, as printf writes them
    return text + magnitude;
}

}  // namespace

std::string shortestDecimal(double value) {
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value))
        return sign + "nan";
    if (std::isinf(value))
        return sign + "inf";
    if (value == 0)
        return sign + "0";
    Decimal decimal = shortestDigits(std::fabs(value));
    while (decimal.digits % 10 == 0) {
        decimal.digits /= 10;
        ++decimal.exponent;
    }
    const std::string digits = std::to_string(decimal.digits);
    std::string scientific = withExponent(digits, decimal.exponent);
    if (lengthWithoutExponent(digits.size(), decimal.exponent) <= scientific.size())
        return sign + withoutExponent(std::fabs(value), digits, decimal.exponent);
    return sign + scientific;
}
