// Checks of single stored values against their column's kind. Each returns nothing for a
// sound value (an empty one included) or what is wrong, as a fixed text; none allocates.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "ByteWords.h"

using Bytes = std::span<const std::uint8_t>;
// What is wrong with a value; nullptr when nothing is.
using Fault = const char*;

// xBase: a number in ASCII (N, F): blanks, an optional sign, digits with at most one point,
// an optional exponent, blanks.
Fault xbaseNumberFault(Bytes value);
// xBase: a date YYYYMMDD (D), or blank.
Fault xbaseDateFault(Bytes value);
// xBase: a date YYYYMMDD (D) with the day it names, as days from 1970-01-01; none for a blank
// date, one of zeros, or a fault.
struct XbaseDate {
    Fault fault = nullptr;
    std::optional<std::int64_t> day;
};
inline XbaseDate xbaseDate(Bytes value);
// xBase: one of T F Y N ? in either case, or a blank (L).
Fault xbaseLogicalFault(std::uint8_t value);
// Visual FoxPro: a Julian day and milliseconds since midnight, 32 bits each (T).
Fault foxDateTimeFault(Bytes value);
// dBASE level 7: a timestamp (@), milliseconds counted so that day 1 is 0001-01-01, as a
// double stored high byte first; all zero or blank is empty.
Fault dbase7TimestampFault(Bytes value);
// A memo pointer: ten ASCII digits (blank for none) or, where binary, 32 bits. block is set
// to the block it names, 0 for none.
Fault xbaseMemoPointerFault(Bytes value, bool binary, std::uint64_t& block);

// Quick screens over one column of a run of records, for the checker's fast path: true only
// where the full check above finds no fault in any of them; false means "look closer", not
// "damaged". records holds whole records of stride bytes, the value at offset in each.
// Numbers of blanks, an optional minus, digits with at most one point; records must be followed
// by NumberScreenSlack readable bytes (loaded, never looked at).
inline constexpr std::size_t NumberScreenSlack = 16;
bool xbaseNumberColumnScreen(Bytes records, std::size_t stride, std::size_t offset,
                             std::size_t width);
// A date column (8 bytes at offset): a date up to the 28th in one look, any other the full way.
bool xbaseDateColumnScreen(Bytes records, std::size_t stride, std::size_t offset);
// A logical column (one byte at offset) of a run of records: T F Y N ? in either case, a blank.
bool xbaseLogicalColumnScreen(Bytes records, std::size_t stride, std::size_t offset);

// Paradox (values stored high byte first, the sign bit flipped; all zero is empty).
Fault paradoxDateFault(Bytes value);
Fault paradoxTimeFault(Bytes value);
Fault paradoxTimestampFault(Bytes value);
Fault paradoxLogicalFault(std::uint8_t value);
// BCD values are not checked: real tables keep digits there that no description of the
// layout explains.

// Pieces of xbaseDate, which is inline for speed: a table may hold millions of dates.

// The year, month and day of eight digits YYYYMMDD, loaded as one word.
struct DateDigits {
    int year = 0;
    int month = 0;
    int day = 0;
};
inline DateDigits dateDigits(std::uint64_t word) {
    const std::uint64_t digits = word - OneInEachByte * '0';
    auto digit = [digits](int place) { return static_cast<int>(digits >> (8 * place) & 0xFF); };
    return {digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3), digit(4) * 10 + digit(5),
            digit(6) * 10 + digit(7)};
}

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar.
inline std::int64_t daysSinceEpoch(const DateDigits& date) {
    return std::chrono::sys_days(std::chrono::year(date.year) /
                                 std::chrono::month(static_cast<unsigned>(date.month)) /
                                 std::chrono::day(static_cast<unsigned>(date.day)))
        .time_since_epoch()
        .count();
}

// xbaseDate for the dates it cannot tell at a glance.
XbaseDate xbaseDateTheLongWay(Bytes value);

inline XbaseDate xbaseDate(Bytes value) {
    // Nearly every date is eight digits naming a day up to the 28th of a month: told in one
    // look, inline; the rest (blanks, the 29th to the 31st, faults) go the long way.
    if (value.size() == sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, value.data(), sizeof word);
        if (eightDigits(word)) {
            const DateDigits date = dateDigits(word);
            if (date.year != 0 && date.month - 1U < 12 && date.day - 1U < 28)
                return {nullptr, daysSinceEpoch(date)};
        }
    }
    return xbaseDateTheLongWay(value);
}
