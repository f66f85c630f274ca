// Turns one value stored in a Paradox field's binary form (as records and validity files keep
// it) into text in the field's type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class NameDecoder;

// The type codes of Paradox fields that hold values of their own (blobs, 0x0C to 0x10, and
// bytes, 0x18, hold theirs as stored).
namespace ParadoxType {
inline constexpr std::uint8_t Alpha = 0x01;
inline constexpr std::uint8_t Date = 0x02;
inline constexpr std::uint8_t Short = 0x03;
inline constexpr std::uint8_t Long = 0x04;
inline constexpr std::uint8_t Money = 0x05;
inline constexpr std::uint8_t Number = 0x06;
inline constexpr std::uint8_t Logical = 0x09;
inline constexpr std::uint8_t Memo = 0x0C;
inline constexpr std::uint8_t Time = 0x14;
inline constexpr std::uint8_t Timestamp = 0x15;
inline constexpr std::uint8_t AutoIncrement = 0x16;
inline constexpr std::uint8_t Bcd = 0x17;
}  // namespace ParadoxType

// Bytes a value of the field takes in a record: the length byte, except BCD (always 17).
std::uint64_t paradoxFieldWidth(std::uint8_t typeCode, std::uint8_t length);

// Numbers in decimal (doubles in their shortest round-trip form), dates YYYY-MM-DD, times
// HH:MM:SS, timestamps YYYY-MM-DDTHH:MM:SS, logicals true/false, alpha decoded with the
// table's code page. Nothing for a blank value, one out of range, a blob or bytes field.
std::optional<std::string> paradoxValueText(std::uint8_t typeCode,
                                            std::span<const std::uint8_t> bytes,
                                            const NameDecoder& decoder);
