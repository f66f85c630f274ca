// Feeds arbitrary bytes to the deep check as a whole table: read as a dBASE/FoxPro header or,
// failing that, a Paradox one, then checked with the same bytes standing in for its memo file
// in each memo format, and without one. Encrypted Paradox input gets a password, so that the
// deciphered blocks are walked too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "CheckSource.h"
#include "xbase/DbfHeader.h"
#include "EngineError.h"
#include "paradox/ParadoxHeader.h"
#include "TableCheck.h"

namespace {

void checkWithMemos(TableFacts facts, std::span<const std::uint8_t> bytes,
                    const CheckControl& control) {
    MemorySource table(bytes);
    MemorySource memo(bytes);
    for (const char* name : {"input.dbt", "input.fpt", ""}) {
        facts.files.memo = MemoFileFacts{name, *name != '\0'};
        try {
            (void)checkTableSources(facts, table, *name != '\0' ? &memo : nullptr, control);
        } catch (const EngineError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    TableFacts facts;
    try {
        (void)readDbfHeader(bytes, size, DbfOptions(), &facts);
        checkWithMemos(facts, bytes, {});
        return 0;
    } catch (const EngineError&) {
    }
    try {
        ParadoxHeader header = readParadoxHeader(bytes, size);
        header.facts.format = TableFormat::Paradox;
        CheckControl control;
        control.password = "secret";  // right only for the seeds made with it
        checkWithMemos(header.facts, bytes, control);
    } catch (const EngineError&) {
    }
    return 0;
}
