// Feeds arbitrary bytes to the xBase index readers as an index file beside a small table, once
// under each index extension (so that every layout's reader sees them first), and what they
// find to the facts writers (JSON refuses text that is not UTF-8).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FactsJson.h"
#include "FactsText.h"
#include "xbase/XbaseIndexFacts.h"

namespace {

TableFacts smallTable() {
    TableFacts facts;
    facts.path = "input.dbf";
    for (const char* name : {"NAME", "CODE", "BORN"}) {
        ColumnFacts column;
        column.name = name;
        facts.columns.push_back(column);
    }
    return facts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TableFacts table = smallTable();
    for (const char* extension : {".cdx", ".mdx", ".idx", ".ntx", ".ndx", ".nsx"}) {
        TableFacts facts = table;
        MemoryIndexSource source(std::span<const std::uint8_t>(data, size));
        addXbaseIndexFile(source, std::string("input") + extension, "input", facts);
        (void)factsJson(facts.path, facts);
        (void)factsText(facts);
    }
    return 0;
}
