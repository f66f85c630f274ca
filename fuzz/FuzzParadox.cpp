// Feeds arbitrary bytes to the Paradox header reader, what it reads to the facts writers, and
// the bytes to the password checksum.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "CreateTableSql.h"
#include "EngineError.h"
#include "FactsJson.h"
#include "FactsText.h"
#include "paradox/ParadoxHeader.h"
#include "paradox/ParadoxPassword.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const ParadoxHeader header =
            readParadoxHeader(std::span<const std::uint8_t>(data, size), size);
        (void)factsJson("input.db", header.facts);
        (void)createTableSql(header.facts, SqlDialect::Sqlite);
        (void)factsText(header.facts);
    } catch (const EngineError&) {
    }
    constexpr std::size_t MaxPassword = 64;
    (void)paradoxPasswordChecksum(std::string_view(reinterpret_cast<const char*>(data),
                                                   size < MaxPassword ? size : MaxPassword));
    return 0;
}
