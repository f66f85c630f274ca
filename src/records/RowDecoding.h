// Pieces both families decode values with: text from a code page, exact decimals, dates.
#pragma once

#include <iconv.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "DayLength.h"
#include "RowBatch.h"
#include "ValueChecks.h"

// The day number of 1970-01-01 on the scale Paradox and dBASE level 7 count days on
// (0001-01-01 is day 1): a day number less this is a day since 1970.
inline constexpr std::int64_t YearOneOffset = 719163;
inline constexpr std::int64_t JulianDayOfEpoch = 2440588;

// The value without its trailing blanks and NULs.
Bytes trimmedText(Bytes value);
// The value without its trailing NULs: the padding some writers leave after a memo's text.
Bytes trimmedNuls(Bytes value);

// Longest decimal text written out: 32 digits of BCD, a point, a sign; numbers with an exponent
// that need more are lost rather than written in full.
inline constexpr std::size_t MaxDecimalText = 80;

// The stored number itself where it is already written as ValueKind::Decimal asks (blanks
// around it aside): an optional '-', digits with no needless leading zero, and optionally a point
// and digits. Empty where it needs rewriting (plainDecimal) or is blank.
std::string_view decimalAsStored(Bytes value);

// A number as stored in text (blanks, sign, digits, point, exponent: what xbaseNumberFault
// passes) written as the plain decimal ValueKind::Decimal asks for. Returns the length written
// into out (MaxDecimalText bytes), 0 when it needs more room than that. value is not blank.
std::size_t plainDecimal(std::string_view value, char* out);

// Decodes text from one code page to UTF-8, for one thread.
class TextConverter {
public:
    explicit TextConverter(const std::string& codePage);
    ~TextConverter();
    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;

    // Puts text (trimmed by the caller) into batch.values[value] as Text: a view of the bytes
    // where they are ASCII (the record outlives the view), else converted into the batch.
    // Returns a fault when the text holds NUL or bytes the code page has no character for;
    // the value is then left Null.
    enum class Outcome { Done, Nul, Invalid };
    Outcome put(RowBatch& batch, std::size_t value, Bytes text);

    // put, and where the text cannot be given, the loss reported against the record's row;
    // shown: the bytes an example shows.
    void putOrLose(RowBatch& batch, std::size_t value, std::size_t row, std::string_view column,
                   Bytes text, Bytes shown);

private:
    // Single-byte code pages decode through a table made once with iconv: a call to iconv
    // per value costs more than the rest of the value's decoding.
    void makeTable();
    Outcome putThroughTable(RowBatch& batch, std::size_t value, Bytes text);

    iconv_t m_converter;  // (iconv_t)-1 for UTF-8 itself, or a code page iconv lacks
    bool m_utf8 = false;
    bool m_singleByte = false;
    // Per byte from 0x80: its UTF-8 (up to 3 bytes) and length; 0 for no character.
    std::array<std::array<char, 3>, 128> m_high{};
    std::array<std::uint8_t, 128> m_highLength{};
};
