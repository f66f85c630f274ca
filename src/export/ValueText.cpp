/*
 * Appends typed values to a caller's string, leaving what it already holds untouched.
 * appendPlainValue picks the form by the value's kind; dates and timestamps share one calendar
 * routine, which reports a year before 1 instead of marking it, so that each caller can put the
 * era mark after everything else. A timestamp is split into whole days and a time of day by floor
 * division.
 */
#include "ValueText.h"

#include <charconv>
#include <chrono>

#include "DayLength.h"
#include "ShortestDecimal.h"

namespace {

// Floor division: a moment before 1970 belongs to the day before, not after.
std::int64_t floorDivide(std::int64_t value, std::int64_t by) {
    const std::int64_t quotient = value / by;
    // Division truncates towards zero, so an inexact quotient with mixed signs is one too high: -1
    // ms over a day's length gives 0, corrected to -1.
    return quotient - ((value % by != 0) && ((value < 0) != (by < 0)) ? 1 : 0);
}

void appendDigits(std::string& out, std::int64_t value, int width) {
    // The longest 64-bit value, sign included, takes 20 characters.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto count = static_cast<int>(end - digits);
    // Zeros go in front of the sign too, so a width above 1 suits only values from 0 up;
    // appendInteger passes 1 and never pads.
    if (count < width)
        out.append(static_cast<std::size_t>(width - count), '0');
    out.append(digits, end);
}

// Two digits of a value below 100.
void putTwoDigits(char* out, unsigned value) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
}

// The calendar date and whether it falls before year 1 (written as a year of the era before).
bool appendCalendarDate(std::string& out, std::int64_t days) {
    // std::chrono's days are 32-bit on some platforms; no stored date comes near that bound.
    const std::chrono::year_month_day date{
        std::chrono::sys_days{std::chrono::days{static_cast<std::int32_t>(days)}}};
    const int year = static_cast<int>(date.year());
    const auto month = static_cast<unsigned>(date.month());
    const auto day = static_cast<unsigned>(date.day());
    if (year >= 1 && year <= 9999) {
        // Nearly every date: its ten characters at once.
        char text[10];
        putTwoDigits(text, static_cast<unsigned>(year) / 100);
        putTwoDigits(text + 2, static_cast<unsigned>(year) % 100);
        text[4] = '-';
        putTwoDigits(text + 5, month);
        text[7] = '-';
        putTwoDigits(text + 8, day);
        out.append(text, sizeof text);
        return false;
    }
    const bool beforeEra = year < 1;
    // The calendar has a year 0, the era count does not: year 0 is written as 0001 and -43 as
    // 0044. Years above 9999 also come here and keep all their digits.
    appendDigits(out, beforeEra ? 1 - year : year, 4);
    out += '-';
    appendDigits(out, month, 2);
    out += '-';
    appendDigits(out, day, 2);
    return beforeEra;
}

}  // namespace

void appendInteger(std::string& out, std::int64_t value) {
    appendDigits(out, value, 1);
}

void appendDate(std::string& out, std::int64_t daysSinceEpoch) {
    if (appendCalendarDate(out, daysSinceEpoch))
        out += " BC";
}

void appendTime(std::string& out, std::int64_t milliseconds) {
    // Hours are not wrapped at 24, unlike the minutes and seconds below. 47,109,250 ms gives 13, 5
    // and 9, with 250 left for the fraction.
    appendDigits(out, milliseconds / 3'600'000, 2);
    out += ':';
    appendDigits(out, milliseconds / 60'000 % 60, 2);
    out += ':';
    appendDigits(out, milliseconds / 1000 % 60, 2);
    if (milliseconds % 1000 != 0) {
        out += '.';
        appendDigits(out, milliseconds % 1000, 3);
    }
}

void appendTimestamp(std::string& out, std::int64_t millisecondsSinceEpoch) {
    const std::int64_t days = floorDivide(millisecondsSinceEpoch, MillisecondsPerDay);
    const bool beforeEra = appendCalendarDate(out, days);
    out += ' ';
    // Never negative, because the days were rounded down: -1 ms is day -1 with 86,399,999 ms left,
    // so 1969-12-31 23:59:59.999.
    appendTime(out, millisecondsSinceEpoch - days * MillisecondsPerDay);
    if (beforeEra)
        out += " BC";
}

void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    const std::size_t start = out.size();
    out.resize(start + 2 + 2 * bytes.size());
    out[start] = '\\';
    out[start + 1] = 'x';
    std::size_t at = start + 2;
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would otherwise shift to a negative index.
        const auto byte = static_cast<unsigned char>(c);
        out[at++] = Digits[byte >> 4];
        out[at++] = Digits[byte & 0xF];
    }
}

void appendPlainValue(std::string& out, const FieldValue& value) {
    switch (value.kind) {
        case ValueKind::Null:
            // Nothing is appended, which looks just like empty text, so a caller has to tell null
            // apart beforehand.
            break;
        case ValueKind::Integer:
            appendInteger(out, value.integer);
            break;
        case ValueKind::Double:
            out += shortestDecimal(value.real);
            break;
        case ValueKind::Date:
            // The integer field's unit follows the kind: days here, milliseconds for times and
            // timestamps.
            appendDate(out, value.integer);
            break;
        case ValueKind::Time:
            appendTime(out, value.integer);
            break;
        case ValueKind::Timestamp:
            appendTimestamp(out, value.integer);
            break;
        case ValueKind::Boolean:
            out += value.integer != 0 ? "true" : "false";
            break;
        case ValueKind::Decimal:
        case ValueKind::Text:
            out += value.text;
            break;
        case ValueKind::Bytes:
            appendHex(out, value.text);
            break;
    }
}
