// Turns one value stored in a Paradox field's binary form (as records and validity files keep
// it) into text in the field's type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class NameDecoder;

// Bytes a value of the field takes in a record: the length byte, except BCD (always 17).
std::uint64_t paradoxFieldWidth(std::uint8_t typeCode, std::uint8_t length);

// Numbers in decimal (doubles in their shortest round-trip form), dates YYYY-MM-DD, times
// HH:MM:SS, timestamps YYYY-MM-DDTHH:MM:SS, logicals true/false, alpha decoded with the
// table's code page. Nothing for a blank value, one out of range, a blob or bytes field.
std::optional<std::string> paradoxValueText(std::uint8_t typeCode,
                                            std::span<const std::uint8_t> bytes,
                                            const NameDecoder& decoder);
