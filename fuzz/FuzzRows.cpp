// Feeds arbitrary bytes to the row reader as a whole table: read as a dBASE/FoxPro header or,
// failing that, a Paradox one, then every record decoded with the same bytes standing in for
// its memo file in each memo format, and without one; deleted records kept, so that they are
// decoded too. Every value handed on is looked at whole, so that a view past its storage shows.
#include <cstddef>
#include <cstdint>
#include <span>

#include "CheckSource.h"
#include "EngineError.h"
#include "RowReader.h"
#include "paradox/ParadoxHeader.h"
#include "xbase/DbfHeader.h"

namespace {

class Touch final : public RowSink {
public:
    void rows(const RowBatchView& batch) override {
        if (batch.values.size() != batch.rows() * batch.columnCount ||
            batch.deleted.size() != batch.rows())
            __builtin_trap();
        for (const FieldValue& value : batch.values)
            for (const char c : value.text) sum += static_cast<unsigned char>(c);
    }
    std::uint64_t sum = 0;
};

void readWithMemos(TableFacts facts, std::span<const std::uint8_t> bytes,
                   const RowReadOptions& options) {
    MemorySource table(bytes);
    MemorySource memo(bytes);
    for (const char* name : {"input.dbt", "input.fpt", "input.mb", ""}) {
        facts.files.memo = MemoFileFacts{name, *name != '\0'};
        Touch sink;
        try {
            (void)readRowSources(facts, table, *name != '\0' ? &memo : nullptr, options, sink);
        } catch (const EngineError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    RowReadOptions options;
    options.includeDeleted = true;
    TableFacts facts;
    try {
        (void)readDbfHeader(bytes, size, DbfOptions(), &facts);
        readWithMemos(facts, bytes, options);
        return 0;
    } catch (const EngineError&) {
    }
    try {
        ParadoxHeader header = readParadoxHeader(bytes, size);
        header.facts.format = TableFormat::Paradox;
        options.control.password = "secret";  // right only for the seeds made with it
        readWithMemos(header.facts, bytes, options);
    } catch (const EngineError&) {
    }
    return 0;
}
