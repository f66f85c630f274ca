#include "ValueChecks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "ByteWords.h"
#include "CalendarDate.h"
#include "DayLength.h"
#include "SortableNumber.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Days from 0001-01-01 (day 1) to 9999-12-31: the dates either format can mean.
constexpr std::int64_t LastDay = 3652059;
// Julian day numbers of 0001-01-01 and 9999-12-31.
constexpr std::int64_t FirstJulianDay = 1721426;
constexpr std::int64_t LastJulianDay = FirstJulianDay + LastDay - 1;

bool isBlank(std::uint8_t byte) {
    return byte == ' ' || byte == 0;
}

bool isDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

bool allBlank(Bytes value) {
    for (const std::uint8_t byte : value)
        if (!isBlank(byte))
            return false;
    return true;
}

bool allZero(Bytes value) {
    for (const std::uint8_t byte : value)
        if (byte != 0)
            return false;
    return true;
}

// A Paradox integer of value.size() bytes: the sign bit is stored set for 0 and above.
std::int64_t paradoxInteger(Bytes value) {
    if (value.empty() || value.size() > sizeof(std::uint64_t))
        return -1;  // no such value: the callers' widths are 4
    return sortableInteger(bigEndianNumber(value), static_cast<unsigned>(value.size()));
}

// Up to 8 bytes at the front of bytes, the first as the lowest; missing bytes are 0. A short
// tail of a longer value is loaded as the value's last 8 bytes, shifted: one load either way.
std::uint64_t loadWord(Bytes bytes, std::size_t at) {
    static_assert(std::endian::native == std::endian::little, "bytes are loaded low byte first");
    std::uint64_t word = 0;
    if (bytes.size() - at >= sizeof word) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
    } else if (bytes.size() >= sizeof word) {
        std::memcpy(&word, bytes.data() + bytes.size() - sizeof word, sizeof word);
        word >>= 8 * (sizeof word - (bytes.size() - at));
    } else {
        for (std::size_t i = at; i < bytes.size(); ++i)
            word |= std::uint64_t{bytes[i]} << (8 * (i - at));
    }
    return word;
}

constexpr std::uint64_t DoubleSign = std::uint64_t{1} << 63;

// A timestamp in milliseconds, day 1 being 0001-01-01.
Fault timestampFault(double milliseconds) {
    if (!std::isfinite(milliseconds))
        return "not a timestamp: not a finite number";
    const double day = std::floor(milliseconds / static_cast<double>(MillisecondsPerDay));
    if (day < 1 || day > static_cast<double>(LastDay))
        return "not a timestamp: the day is before year 1 or after 9999";
    return nullptr;
}

}  // namespace

// The full test of a number, with the reason it is none.
static Fault numberFault(Bytes value);

Fault xbaseNumberFault(Bytes value) {
    // Nearly every number is blanks, a sign, digits and a point: passed in one quick sweep;
    // anything else is looked at closely below.
    auto at = value.begin();
    const auto end = value.end();
    while (at != end && isBlank(*at)) ++at;
    if (at == end)
        return nullptr;
    if (*at == '-')
        ++at;
    const auto integral = at;
    while (at != end && static_cast<unsigned>(*at - '0') < 10) ++at;
    bool anyDigit = at != integral;
    if (at != end && *at == '.') {
        const auto fraction = ++at;
        while (at != end && static_cast<unsigned>(*at - '0') < 10) ++at;
        anyDigit = anyDigit || at != fraction;
    }
    if (anyDigit && at == end)
        return nullptr;
    return numberFault(value);
}

static Fault numberFault(Bytes value) {
    std::size_t at = 0;
    const std::size_t end = value.size();
    while (at < end && isBlank(value[at])) ++at;
    if (at == end)
        return nullptr;
    if (value[at] == '*')
        return "the number did not fit its width (asterisks)";
    if (value[at] == '-' || value[at] == '+')
        ++at;
    std::size_t digitCount = 0;
    bool point = false;
    for (; at < end; ++at) {
        if (isDigit(value[at]))
            ++digitCount;
        else if (value[at] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digitCount == 0) {
        // dBASE II leaves the point in an empty number with decimals.
        while (at < end && isBlank(value[at])) ++at;
        return at == end && point ? nullptr : "not a number: no digits";
    }
    if (at < end && (value[at] == 'e' || value[at] == 'E')) {
        ++at;
        if (at < end && (value[at] == '-' || value[at] == '+'))
            ++at;
        const std::size_t exponent = at;
        while (at < end && isDigit(value[at])) ++at;
        if (at == exponent)
            return "not a number: an exponent without digits";
    }
    while (at < end && isBlank(value[at])) ++at;
    return at == end ? nullptr : "not a number: a character that no number holds";
}

namespace {

// Where in a value the blanks, digits, minus signs and points are: bit i for byte i.
struct NumberBytes {
    std::uint32_t blank = 0, digit = 0, minus = 0, point = 0;
};

// Bytes of a value up to 16 wide, sorted into the classes a plain number uses.
NumberBytes numberBytes(Bytes value) {
    const std::uint32_t field = (std::uint32_t{1} << value.size()) - 1;
    NumberBytes found;
#if defined(__SSE2__)
    // One 16-byte load (the caller leaves room after the value), the bytes past it masked off.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data()));
    const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    auto bits = [&](__m128i matches) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(matches)) & field;
    };
    found.blank = bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                    _mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    found.digit = bits(_mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero));
    found.minus = bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
    found.point = bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
#else
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::uint32_t bit = std::uint32_t{1} << i;
        found.blank |= isBlank(value[i]) ? bit : 0;
        found.digit |= isDigit(value[i]) ? bit : 0;
        found.minus |= value[i] == '-' ? bit : 0;
        found.point |= value[i] == '.' ? bit : 0;
    }
#endif
    return found;
}

}  // namespace

// The screen of a number at most NumberScreenSlack wide.
inline bool shortNumberScreen(Bytes value) {
    const std::uint32_t field = (std::uint32_t{1} << value.size()) - 1;
    const NumberBytes found = numberBytes(value);
    if (found.blank == field)
        return true;  // empty
    // Blanks in front, then the body: a minus only as its first byte, at most one point,
    // digits in all the rest, and at least one digit.
    const auto lead = static_cast<unsigned>(std::countr_zero(~found.blank & field));
    const std::uint32_t body = field >> lead << lead;
    const std::uint32_t point = found.point & body;
    return (found.blank & body) == 0 && (found.minus & body & ~(std::uint32_t{1} << lead)) == 0 &&
           (point & (point - 1)) == 0 && ((found.digit | found.minus | point) & body) == body &&
           (found.digit & body) != 0;
}

bool xbaseNumberColumnScreen(Bytes records, std::size_t stride, std::size_t offset,
                             std::size_t width) {
    const std::size_t count = records.size() / stride;
    bool sound = true;
    if (width > NumberScreenSlack) {
        for (std::size_t i = 0; i < count; ++i)
            sound &= xbaseNumberFault(records.subspan(i * stride + offset, width)) == nullptr;
        return sound;
    }
    for (std::size_t i = 0; i < count; ++i)
        sound &= shortNumberScreen(records.subspan(i * stride + offset, width));
    return sound;
}

bool xbaseDateColumnScreen(Bytes records, std::size_t stride, std::size_t offset) {
    constexpr std::size_t Width = 8;
    const std::size_t count = records.size() / stride;
    bool sound = true;
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes value = records.subspan(i * stride + offset, Width);
        const std::uint64_t word = loadWord(value, 0);
        const bool allDigits = eightDigits(word);
        // Bytes 0-3 the year, 4-5 the month, 6-7 the day, each digit's value in its low 4 bits.
        const std::uint64_t nibbles = word & (OneInEachByte * 0x0F);
        const auto month =
            static_cast<unsigned>((nibbles >> 32 & 0xFF) * 10 + (nibbles >> 40 & 0xFF));
        const auto day = static_cast<unsigned>((nibbles >> 48 & 0xFF) * 10 + (nibbles >> 56));
        const bool plain =
            allDigits && (nibbles & 0xFFFFFFFF) != 0 && month - 1 < 12 && day - 1 < 28;
        // The rest (blank, the 29th to the 31st, faults) goes the full way; few do.
        sound &= plain || xbaseDateFault(value) == nullptr;
    }
    return sound;
}

// The bytes a logical may hold, by value.
constexpr auto SoundLogical = [] {
    std::array<bool, 256> sound{};
    for (const char letter : std::string_view(" ?TtFfYyNn"))
        sound[static_cast<std::uint8_t>(letter)] = true;
    return sound;
}();

bool xbaseLogicalColumnScreen(Bytes records, std::size_t stride, std::size_t offset) {
    bool sound = true;
    for (std::size_t at = offset; at < records.size(); at += stride)
        sound &= SoundLogical[records[at]];
    return sound;
}

namespace {

// An xBase date's fault, or the day it names (year 0 for none).
Fault xbaseDateParts(Bytes value, DateDigits& date) {
    date = {};
    if (value.size() != 8)
        return "a date is 8 bytes wide";
    const std::uint64_t word = loadWord(value, 0);
    if (!eightDigits(word))
        return allBlank(value) ? nullptr : "not a date: YYYYMMDD holds only digits";
    const auto [year, month, day] = dateDigits(word);
    if (year == 0 && month == 0 && day == 0)
        return nullptr;  // written for an empty date by some programs
    if (year == 0 || month < 1 || month > 12)
        return "not a date: no such year or month";
    if (day < 1 || (day > 28 && !isCalendarDate(year, month, day)))
        return "not a date: no such day in that month";
    date = {year, month, day};
    return nullptr;
}

}  // namespace

Fault xbaseDateFault(Bytes value) {
    DateDigits date;
    return xbaseDateParts(value, date);
}

XbaseDate xbaseDateTheLongWay(Bytes value) {
    DateDigits date;
    XbaseDate named;
    named.fault = xbaseDateParts(value, date);
    if (date.year != 0)
        named.day = daysSinceEpoch(date);
    return named;
}

Fault xbaseLogicalFault(std::uint8_t value) {
    return SoundLogical[value] ? nullptr : "not a logical: T, F, Y, N, ? or a blank";
}

Fault foxDateTimeFault(Bytes value) {
    if (value.size() != 8)
        return "a date and time is 8 bytes wide";
    if (allZero(value) || allBlank(value))
        return nullptr;
    auto little = [&](std::size_t from) {
        return static_cast<std::int32_t>(value[from] | value[from + 1] << 8 |
                                         value[from + 2] << 16 |
                                         static_cast<std::uint32_t>(value[from + 3]) << 24);
    };
    const std::int64_t day = little(0);
    const std::int64_t milliseconds = little(4);
    if (day < FirstJulianDay || day > LastJulianDay)
        return "not a date and time: the day is before year 1 or after 9999";
    if (milliseconds < 0 || milliseconds >= MillisecondsPerDay)
        return "not a date and time: the time is not within a day";
    return nullptr;
}

Fault dbase7TimestampFault(Bytes value) {
    if (value.size() != sizeof(std::uint64_t))
        return "a timestamp is 8 bytes wide";
    if (allZero(value) || allBlank(value))
        return nullptr;
    // Real tables keep the double as it is (a sign bit clear for every date there is); with
    // the sign bit set it is read as Paradox, of the same engine family, stores it: flipped.
    return timestampFault(std::bit_cast<double>(bigEndianNumber(value) & ~DoubleSign));
}

Fault xbaseMemoPointerFault(Bytes value, bool binary, std::uint64_t& block) {
    block = 0;
    if (binary) {
        if (value.size() != 4)
            return "a binary memo pointer is 4 bytes wide";
        block =
            value[0] | value[1] << 8 | value[2] << 16 | static_cast<std::uint64_t>(value[3]) << 24;
        return nullptr;
    }
    std::size_t at = 0;
    while (at < value.size() && isBlank(value[at])) ++at;
    for (; at < value.size() && isDigit(value[at]); ++at) block = block * 10 + (value[at] - '0');
    while (at < value.size() && isBlank(value[at])) ++at;
    if (at != value.size()) {
        block = 0;
        return "not a memo pointer: a block number holds only digits";
    }
    return nullptr;
}

Fault paradoxDateFault(Bytes value) {
    if (allZero(value))
        return nullptr;
    const std::int64_t day = paradoxInteger(value);
    if (day < 1 || day > LastDay)
        return "not a date: the day is before year 1 or after 9999";
    return nullptr;
}

Fault paradoxTimeFault(Bytes value) {
    if (allZero(value))
        return nullptr;
    const std::int64_t milliseconds = paradoxInteger(value);
    if (milliseconds < 0 || milliseconds >= MillisecondsPerDay)
        return "not a time: not within a day";
    return nullptr;
}

Fault paradoxTimestampFault(Bytes value) {
    if (value.size() != sizeof(std::uint64_t))
        return "a timestamp is 8 bytes wide";
    if (allZero(value))
        return nullptr;
    return timestampFault(sortableDouble(bigEndianNumber(value)));
}

Fault paradoxLogicalFault(std::uint8_t value) {
    return value == 0 || value == 0x80 || value == 0x81 ? nullptr
                                                        : "not a logical: 0x80, 0x81 or empty";
}
