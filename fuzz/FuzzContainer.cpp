// Feeds arbitrary bytes to the database container reader, as a container followed by its memo
// (split where the container's own header says its records end), and to the dBASE header
// reader, whose level 7 path reads the field properties.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ByteReader.h"
#include "xbase/DatabaseContainer.h"
#include "xbase/DbfHeader.h"
#include "EngineError.h"

namespace {

ContainerFile fileOver(std::span<const std::uint8_t> bytes) {
    return {[bytes](std::uint64_t offset, std::size_t count) {
                if (offset >= bytes.size())
                    return std::vector<std::uint8_t>();
                const auto part = bytes.subspan(static_cast<std::size_t>(offset),
                                                static_cast<std::size_t>(std::min<std::uint64_t>(
                                                    count, bytes.size() - offset)));
                return std::vector<std::uint8_t>(part.begin(), part.end());
            },
            bytes.size()};
}

// A table of two columns with tags on both, as the index readers would leave it.
TableFacts tableFacts() {
    TableFacts facts;
    facts.codePage = {"CP1252", CodePageSource::LanguageDriver};
    for (const char* name : {"ORDERID", "CUSTOMERID"}) {
        ColumnFacts column;
        column.name = name;
        facts.columns.push_back(column);
        IndexFacts index;
        index.file = "orders.cdx";
        index.type = IndexType::Cdx;
        index.tag = name;
        index.expression = "UPPER(x)";
        facts.indexes.push_back(index);
    }
    facts.database = DatabaseFacts{"shop.dbc", true, std::nullopt, std::nullopt};
    return facts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const ByteReader reader(input);
    const std::uint64_t containerEnd =
        std::uint64_t{reader.u16(8)} + std::uint64_t{reader.u32(4)} * reader.u16(10) + 1;
    const std::size_t split =
        reader.ok() ? static_cast<std::size_t>(std::min<std::uint64_t>(containerEnd, size)) : size;
    TableFacts facts = tableFacts();
    const ContainerTableReader readTable = [](std::string_view) {
        return std::optional<LinkedTable>(LinkedTable{{"ID"}, {}});
    };
    try {
        readDatabaseContainer(fileOver(input.first(split)), fileOver(input.subspan(split)),
                              "orders.dbf", facts, readTable);
    } catch (const EngineError&) {
    }
    TableFacts header;
    try {
        (void)readDbfHeader(input, size, DbfOptions{}, &header);
    } catch (const EngineError&) {
    }
    return 0;
}
