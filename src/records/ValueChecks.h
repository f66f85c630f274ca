// Checks of single stored values against their column's kind. Each returns nothing for a
// sound value (an empty one included) or what is wrong, as a fixed text; none allocates.
#pragma once

#include <cstdint>
#include <span>

using Bytes = std::span<const std::uint8_t>;
// What is wrong with a value; nullptr when nothing is.
using Fault = const char*;

// xBase: a number in ASCII (N, F): blanks, an optional sign, digits with at most one point,
// an optional exponent, blanks.
Fault xbaseNumberFault(Bytes value);
// xBase: a date YYYYMMDD (D), or blank.
Fault xbaseDateFault(Bytes value);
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
