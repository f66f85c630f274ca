// Paradox keeps field values high byte first with the sign bit turned over, so that all zero
// bytes mean a blank value and the bytes sort as the values do: integers, dates and times with
// the top bit flipped; doubles with the top bit set when positive, every bit inverted when
// negative. Dates count days from 0001-01-01 (day 1), timestamps milliseconds on the same
// scale, times milliseconds since midnight. BCD: a byte of sign (0x80 positive) and decimal
// places (low six bits), then 32 digits a nibble each, inverted when negative.
#include "paradox/ParadoxValue.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "ByteReader.h"
#include "CodePage.h"
#include "DayLength.h"
#include "HeaderBytes.h"
#include "ShortestDecimal.h"
#include "SortableNumber.h"

namespace {

// Turns the stored bytes of one field value into report text, with std::nullopt standing for
// whatever has no text. paradoxValueText picks a decoder by type code: numeric values pass through
// storedInteger or storedDouble, which share storedBits as their test for short or blank input,
// and dates and times then go to a formatter with its own range check. Timestamps reuse the date
// and time formatters, while BCD, logical and alpha values are read straight from the bytes.
// Nothing is kept between calls, and a caller cannot tell a blank value from a damaged or
// unsupported one.
constexpr std::uint8_t AlphaCode = ParadoxType::Alpha;
constexpr std::uint8_t DateCode = ParadoxType::Date;
constexpr std::uint8_t ShortCode = ParadoxType::Short;
constexpr std::uint8_t LongCode = ParadoxType::Long;
constexpr std::uint8_t MoneyCode = ParadoxType::Money;
constexpr std::uint8_t NumberCode = ParadoxType::Number;
constexpr std::uint8_t LogicalCode = ParadoxType::Logical;
constexpr std::uint8_t TimeCode = ParadoxType::Time;
constexpr std::uint8_t TimestampCode = ParadoxType::Timestamp;
constexpr std::uint8_t AutoIncrementCode = ParadoxType::AutoIncrement;
constexpr std::uint8_t BcdCode = ParadoxType::Bcd;

// One head byte plus 32 digits at two to a byte: 1 + 16 = 17.
constexpr std::uint64_t BcdWidth = 17;
constexpr unsigned BcdDigits = 32;
constexpr std::uint8_t BcdPositive = 0x80;
constexpr std::uint8_t BcdPlacesMask = 0x3F;
constexpr std::uint8_t LogicalFalse = 0x80;
constexpr std::uint8_t LogicalTrue = 0x81;

// Day numbers of 0001-01-01 and 9999-12-31: the dates a report can write.
constexpr std::int64_t FirstDay = 1;
constexpr std::int64_t LastDay = 3'652'059;

// The first `width` bytes as stored; nothing when short, or blank (all zeros).
std::optional<std::uint64_t> storedBits(std::span<const std::uint8_t> bytes, unsigned width) {
    // Extra bytes are ignored, since the number is taken from the first `width` only.
    if (bytes.size() < width)
        return std::nullopt;
    const std::uint64_t stored = bigEndianNumber(bytes.first(width));
    // A real zero is not lost here: a short 0 is stored as 80 00, and only 00 00 is blank.
    if (stored == 0)
        return std::nullopt;
    return stored;
}

std::optional<std::int64_t> storedInteger(std::span<const std::uint8_t> bytes, unsigned width) {
    const auto stored = storedBits(bytes, width);
    if (!stored)
        return std::nullopt;
    return sortableInteger(*stored, width);
}

std::optional<double> storedDouble(std::span<const std::uint8_t> bytes) {
    const auto stored = storedBits(bytes, 8);
    if (!stored)
        return std::nullopt;
    const double value = sortableDouble(*stored);
    // Infinities and NaN stop here, so the callers compare, convert and print finite numbers only.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::string> dateText(std::int64_t day) {
    if (day < FirstDay || day > LastDay)
        return std::nullopt;
    using namespace std::chrono;
    // Day 1 is the base date itself, hence the subtraction: day 32 gives 31 days after 0001-01-01,
    // which is 0001-02-01.
    const year_month_day date{sys_days(year(1) / January / 1) + days(day - FirstDay)};
    return isoDate(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                   static_cast<unsigned>(date.day()));
}

std::optional<std::string> timeText(std::int64_t milliseconds) {
    if (milliseconds < 0 || milliseconds >= MillisecondsPerDay)
        return std::nullopt;
    // Fractions of a second are cut off, not rounded: 3,661,999 ms gives 01:01:01. The range check
    // above keeps hours to two digits, so the text fits the buffer.
    const std::int64_t seconds = milliseconds / 1000;
    char text[16];
    const int length =
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return std::string(text, static_cast<std::size_t>(length));
}

std::optional<std::string> timestampText(double milliseconds) {
    // The range is checked while the value is still a double, because converting one too large for
    // int64_t is undefined. The upper bound is the start of the day after LastDay, so all of
    // 9999-12-31 passes.
    if (milliseconds < static_cast<double>(FirstDay * MillisecondsPerDay) ||
        milliseconds >= static_cast<double>((LastDay + 1) * MillisecondsPerDay))
        return std::nullopt;
    const auto whole = static_cast<std::int64_t>(milliseconds);
    // The quotient is already a day number counted from 1, as dateText expects: 176,400,000 ms is
    // day 2 with 3,600,000 ms left, or 0001-01-02T01:00:00.
    const auto date = dateText(whole / MillisecondsPerDay);
    const auto time = timeText(whole % MillisecondsPerDay);
    if (!date || !time)
        return std::nullopt;
    return *date + "T" + *time;
}

std::optional<std::string> bcdText(std::span<const std::uint8_t> bytes) {
    const ByteReader reader(bytes);
    const std::uint8_t head = reader.u8(0);
    (void)reader.bytes(0, BcdWidth);
    // The full width was requested just above so that ok() also answers for the digit bytes, which
    // the loop reads without checking again.
    if (!reader.ok() || head == 0)
        return std::nullopt;
    const unsigned places = head & BcdPlacesMask;
    // The mask lets through up to 63 places; more than 32 would wrap the unsigned subtraction in
    // the loop.
    if (places > BcdDigits)
        return std::nullopt;
    const std::uint8_t invert = (head & BcdPositive) != 0 ? 0x0 : 0xF;
    std::string whole;
    std::string fraction;
    for (unsigned i = 0; i < BcdDigits; ++i) {
        const std::uint8_t byte = reader.u8(1 + i / 2);
        // Even positions take the high nibble, odd ones the low. In a negative value a stored 0xA
        // is the digit 5.
        const std::uint8_t digit = ((i % 2 == 0 ? byte >> 4 : byte) & 0xF) ^ invert;
        if (digit > 9)
            return std::nullopt;
        const char c = static_cast<char>('0' + digit);
        // With 2 places, the first 30 digits are the whole part, and its leading zeros are
        // skipped. Digits ending in 1250 give "12" and "50", and the text becomes 12.5 once the
        // trailing zero is dropped.
        if (i < BcdDigits - places) {
            if (!whole.empty() || c != '0')
                whole += c;
        } else {
            fraction += c;
        }
    }
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string text = whole.empty() ? "0" : whole;
    if (!fraction.empty())
        text += "." + fraction;
    // A negative zero is written as plain 0.
    if (invert != 0 && text != "0")
        text.insert(0, "-");
    return text;
}

}  // namespace

// readRules in ParadoxVal.cpp also steps from one stored value to the next by this width, so a
// wrong result would misplace everything after it.
std::uint64_t paradoxFieldWidth(std::uint8_t typeCode, std::uint8_t length) {
    return typeCode == BcdCode ? BcdWidth : length;
}

std::optional<std::string> paradoxValueText(std::uint8_t typeCode,
                                            std::span<const std::uint8_t> bytes,
                                            const NameDecoder& decoder) {
    switch (typeCode) {
        case AlphaCode: {
            const ByteReader reader(bytes);
            const std::string_view text = reader.cStringView(0, bytes.size());
            // Empty text counts as blank, so alpha fields follow the same rule as the other types.
            if (text.empty())
                return std::nullopt;
            return decoder.toUtf8(text);
        }
        case ShortCode: {
            const auto value = storedInteger(bytes, 2);
            return value ? std::optional(std::to_string(*value)) : std::nullopt;
        }
        case LongCode:
        case AutoIncrementCode: {
            const auto value = storedInteger(bytes, 4);
            return value ? std::optional(std::to_string(*value)) : std::nullopt;
        }
        case DateCode: {
            const auto value = storedInteger(bytes, 4);
            return value ? dateText(*value) : std::nullopt;
        }
        case TimeCode: {
            const auto value = storedInteger(bytes, 4);
            return value ? timeText(*value) : std::nullopt;
        }
        case MoneyCode:
        case NumberCode: {
            const auto value = storedDouble(bytes);
            return value ? std::optional(shortestDecimal(*value)) : std::nullopt;
        }
        case TimestampCode: {
            const auto value = storedDouble(bytes);
            return value ? timestampText(*value) : std::nullopt;
        }
        case LogicalCode: {
            const ByteReader reader(bytes);
            const std::uint8_t value = reader.u8(0);
            // Only the two exact byte values count; a zero byte is blank, and anything else is
            // also reported as no value.
            if (!reader.ok() || (value != LogicalFalse && value != LogicalTrue))
                return std::nullopt;
            return value == LogicalTrue ? "true" : "false";
        }
        case BcdCode:
            return bcdText(bytes);
        default:
            return std::nullopt;
    }
}
