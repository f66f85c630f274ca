// Reads the field properties a dBASE level 7 table keeps in its header after the descriptors:
// required, minimum, maximum and default per column, column constraints, and the
// referential-integrity rules where the table is the child.
#pragma once

#include <string>

#include "ByteReader.h"
#include "FolderListings.h"
#include "TableFacts.h"
#include "xbase/LinkedTable.h"

// From the dBASE level 7 header path: terminator is the offset of the descriptors' 0x0D in
// the header that reader reads. Fills the columns' rules and facts.references (their columns
// are tied to index tags later, by linkDbase7References). Damaged entries are skipped.
void addDbase7Properties(const ByteReader& reader, std::uint64_t terminator, TableFacts& facts);

// Once the index readers have run: the columns of each reference that
// addDbase7Properties found, from the local tag's key and from the parent table's tag (the
// parent looked for beside tablePath, any case).
void linkDbase7References(const std::string& tablePath, TableFacts& facts,
                          const LinkedTableReader& readLinked, FolderListings& listings);
