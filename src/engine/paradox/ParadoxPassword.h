// The password checksum a Paradox table stores in its header.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// password: bytes in the table's code page. Returns 0 for an empty password.
std::uint32_t paradoxPasswordChecksum(std::string_view password);

// Deciphers, in place, a data block of an encrypted table (blockNumber counts from 1) or a block
// of its memo file, 256 bytes at a time; checksum is the one the header stores. A last part
// shorter than 256 bytes stays as it is.
void paradoxDecipherDataBlock(std::span<std::uint8_t> block, std::uint32_t checksum,
                              std::uint32_t blockNumber);
void paradoxDecipherMemoBlock(std::span<std::uint8_t> block, std::uint32_t checksum);
