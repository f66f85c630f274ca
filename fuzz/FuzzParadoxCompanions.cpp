// Feeds arbitrary bytes to the Paradox companion readers, as the primary index, a secondary
// index of either kind and the validity file of a keyed table with a field of every kind, and
// what they read to the facts writers.
#include <cstddef>
#include <cstdint>
#include <span>

#include "CodePage.h"
#include "CreateTableSql.h"
#include "EngineError.h"
#include "FactsJson.h"
#include "FactsText.h"
#include "paradox/ParadoxIndex.h"
#include "paradox/ParadoxVal.h"

namespace {

// Builds the fixture that the companion readers are given as their table: columns are numbered
// from 1 in the order of the array, and the first two become the key. That count has to agree with
// keyFieldCount, so a change to one needs the other.
TableFacts keyedTable() {
    TableFacts table;
    table.format = TableFormat::Paradox;
    table.family = "Paradox";
    table.codePage = {"CP1252", CodePageSource::ParadoxCodePage};
    table.paradox.emplace().keyFieldCount = 2;
    struct Field {
        const char* name;
        std::uint8_t type;
        std::uint16_t length;
    };
    constexpr Field Fields[] = {
        {"ID", 0x04, 4},     {"Name", 0x01, 20},  {"Count", 0x03, 2}, {"Price", 0x05, 8},
        {"Ratio", 0x06, 8},  {"Born", 0x02, 4},   {"At", 0x14, 4},    {"Stamp", 0x15, 8},
        {"Flag", 0x09, 1},   {"Amount", 0x17, 2}, {"Memo", 0x0C, 11}, {"Raw", 0x18, 4},
        {"Serial", 0x16, 4},
    };
    std::uint32_t number = 0;
    for (const Field& field : Fields) {
        ColumnFacts column;
        column.number = ++number;
        column.name = field.name;
        column.nativeType = field.type;
        column.length = field.length;
        // The number was raised above, so ID (1) and Name (2) are key columns and Count (3) is the
        // first that is not.
        column.key = number <= 2;
        table.columns.push_back(column);
    }
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept for later ones; the decoder takes its code page from the
    // table, so the table must come first.
    static const TableFacts table = keyedTable();
    static const NameDecoder decoder(table.codePage);
    const std::span<const std::uint8_t> bytes(data, size);
    // Each input collects its findings in a copy, while the readers below are still given the
    // unextended table.
    TableFacts facts = table;
    try {
        // Every reader has its own try, so bytes refused as one kind of file still reach the next,
        // and indexes already found stay in the facts.
        facts.indexes.push_back(readParadoxPrimaryIndex(bytes, table));
    } catch (const EngineError&) {
    }
    for (const bool composite : {false, true}) {
        try {
            facts.indexes.push_back(readParadoxSecondaryIndex(bytes, composite, table, decoder));
        } catch (const EngineError&) {
        }
    }
    try {
        // The whole file is read before anything is copied, so a refusal here leaves no rules or
        // references from it behind.
        const ParadoxVal val = readParadoxVal(bytes, table, decoder);
        // The index counts from 0 over the 13 columns; at() throws std::out_of_range for a larger
        // one instead of reaching past them.
        for (const auto& [column, rules] : val.rules) *facts.columns.at(column).rules = rules;
        for (const ParadoxValReference& reference : val.references)
            facts.references.push_back(
                {reference.fields, reference.table, {}, reference.onUpdate, {}});
    } catch (const EngineError&) {
    }
    (void)factsJson("input.db", facts);
    (void)createTableSql(facts, SqlDialect::Sqlite);
    (void)factsText(facts);
    // Refused input returns 0 as well: only a crash or an exception of another type counts as a
    // finding.
    return 0;
}
