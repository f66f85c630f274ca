// Feeds arbitrary bytes to the Paradox header reader and the password checksum.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "EngineError.h"
#include "ParadoxHeader.h"
#include "ParadoxPassword.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)readParadoxHeader(std::span<const std::uint8_t>(data, size), size);
    } catch (const EngineError&) {
    }
    constexpr std::size_t MaxPassword = 64;
    (void)paradoxPasswordChecksum(
        std::string_view(reinterpret_cast<const char*>(data), size < MaxPassword ? size : MaxPassword));
    return 0;
}
