// The password checksum a Paradox table stores in its header.
#pragma once

#include <cstdint>
#include <string_view>

// password: bytes in the table's code page. Returns 0 for an empty password.
std::uint32_t paradoxPasswordChecksum(std::string_view password);
