// Reads a Paradox validity-check file (.val): per column the checks a value must pass, and the
// referential integrity that makes this table the child of a master table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "TableFacts.h"

class NameDecoder;

struct ParadoxValReference {
    std::vector<std::string> fields;               // this table's columns, as the report names them
    std::string table;                             // the master table as the file names it
    std::vector<std::uint16_t> tableFieldNumbers;  // 1-based, among the master's fields
    std::optional<std::string> onUpdate;           // "cascade", "restrict"
};

struct ParadoxVal {
    std::uint8_t changeCount = 0;  // the table's change count when the file was written
    std::vector<std::pair<std::size_t, ColumnRules>> rules;  // by column index
    std::vector<ParadoxValReference> references;
    std::vector<std::string> faults;  // damaged parts read past, in plain words
};

// bytes: the whole file. Values are decoded as the table's columns store them. Throws
// EngineError when no part of the file can be read.
ParadoxVal readParadoxVal(std::span<const std::uint8_t> bytes, const TableFacts& table,
                          const NameDecoder& decoder);
