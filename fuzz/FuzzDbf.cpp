// Feeds arbitrary bytes to the dBASE/FoxPro header reader as a table's first bytes, and what
// it reads to the facts writers (JSON refuses text that is not UTF-8).
#include <cstddef>
#include <cstdint>
#include <span>

#include "CreateTableSql.h"
#include "xbase/DbfHeader.h"
#include "EngineError.h"
#include "FactsJson.h"
#include "FactsText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> head(data, size);
    for (const bool foxPro : {false, true}) {
        DbfOptions options;
        options.foxPro = foxPro;
        TableFacts facts;
        try {
            (void)readDbfHeader(head, size, options, &facts);
        } catch (const EngineError&) {
            continue;
        }
        (void)factsJson("input.dbf", facts);
        (void)createTableSql(facts, SqlDialect::PostgreSql);
        (void)factsText(facts);
    }
    return 0;
}
