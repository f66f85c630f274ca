// What a Paradox table's companion files say of its schema: the primary and secondary indexes
// and the validity-check file. Only their headers are read, never their keys or a record.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "TableFacts.h"

struct TableFolder;

// companions: the files beside the table, keyed by extension in lower case (as
// findCompanionFiles gives them); tableHead: the table's first bytes. Adds the indexes (in
// file-name order), the columns' rules and the references to facts. A damaged or foreign file
// becomes a warning and never fails the table. folder: the table's folder, held open and
// listed, when there is one: the files are opened in it, and the master tables of references
// looked for in its names.
void addParadoxCompanionFacts(const std::string& tablePath,
                              const std::map<std::string, std::string>& companions,
                              std::span<const std::uint8_t> tableHead, TableFacts& facts,
                              const TableFolder* folder = nullptr);
