// Feeds arbitrary bytes to the dBASE/FoxPro header reader as a table's first bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "DbfHeader.h"
#include "EngineError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> head(data, size);
    for (const bool foxPro : {false, true}) {
        DbfOptions options;
        options.foxPro = foxPro;
        try {
            (void)readDbfHeader(head, size, options);
        } catch (const EngineError&) {
        }
    }
    return 0;
}
