// Reads the Visual FoxPro database container (.dbc, with its .dct memo) that a table's backlink
// names: the table's long name, its columns' long names, comments, defaults and rules, which
// index tags are its primary and candidate keys, and the relations where it is the child.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FolderListings.h"
#include "TableFacts.h"
#include "xbase/ContainerCache.h"
#include "xbase/LinkedTable.h"

// Reads of one file at any offset, cut where it ends; may throw EngineError (a budget overrun).
struct ContainerFile {
    std::function<std::vector<std::uint8_t>(std::uint64_t offset, std::size_t count)> read;
    std::uint64_t size = 0;
};

// Opens a table the container names by its stored path (relative to the container); nothing
// when it cannot be read.
using ContainerTableReader = std::function<std::optional<LinkedTable>(std::string_view storedPath)>;

// For a Visual FoxPro table with a backlink: finds the container beside the table (relative as
// stored, any case) and fills facts.database, the columns' rules, the key marks on
// facts.indexes (filled by the index readers before) and facts.references. Every fault is a
// warning.
// listings: the folders looked into, each listed once. containers: the containers parsed so
// far, to reuse; none to parse the container for this table alone.
void addDatabaseFacts(const std::string& tablePath, TableFacts& facts,
                      const LinkedTableReader& readLinked, FolderListings& listings,
                      ContainerCache* containers = nullptr);

// The container's objects, read once for all its tables. Throws EngineError when the container
// cannot be read.
std::shared_ptr<const ParsedContainer> parseDatabaseContainer(const ContainerFile& container,
                                                              const ContainerFile& memo);

// What parsed says of the table whose file name is tableFileName (bytes as on disk), its
// properties read from memo. Throws EngineError when they cannot be read; the facts are then
// left as they were.
void readDatabaseContainer(const ParsedContainer& parsed, const ContainerFile& memo,
                           std::string_view tableFileName, TableFacts& facts,
                           const ContainerTableReader& readTable);

// The reading itself, over the container and its memo, for the table whose file name is
// tableFileName (bytes as on disk). Throws EngineError when the container cannot be read; the
// facts are then left as they were.
void readDatabaseContainer(const ContainerFile& container, const ContainerFile& memo,
                           std::string_view tableFileName, TableFacts& facts,
                           const ContainerTableReader& readTable);
