// Typed values as the text that PostgreSQL's input functions read, for the text writers
// (COPY and CSV) and for SQLite's date and time columns. Locale-blind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "RowValues.h"

// "2024-02-29"; years before 1 as PostgreSQL writes them ("0044-03-15 BC").
void appendDate(std::string& out, std::int64_t daysSinceEpoch);
// "13:05:09", with ".250" when the milliseconds are not 0.
void appendTime(std::string& out, std::int64_t millisecondsSinceMidnight);
// "2024-02-29 13:05:09.250": date and time; the era mark goes last.
void appendTimestamp(std::string& out, std::int64_t millisecondsSinceEpoch);
// "\x" and two lower-case hex digits a byte: bytea's input form.
void appendHex(std::string& out, std::string_view bytes);
void appendInteger(std::string& out, std::int64_t value);

// The value's plain text: numbers, dates and times as above, booleans "true"/"false", text
// and decimals as they are, bytes in hex. Not for Null.
void appendPlainValue(std::string& out, const FieldValue& value);
