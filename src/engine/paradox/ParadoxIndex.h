// Reads the headers of a Paradox table's index files, checked against the table they stand
// beside: the primary index (.px) and the secondary indexes, single-field (.Xnn) and composite
// (.XGn). The .Ynn/.YGn file is the tree half of its .Xnn/.XGn and says nothing of its own.
#pragma once

#include <cstdint>
#include <span>

#include "EngineError.h"
#include "TableFacts.h"

class NameDecoder;

// An index file whose header is sound but describes an index of another table (or of this
// table before its fields changed).
class ForeignIndexError : public EngineError {
public:
    using EngineError::EngineError;
};

// header: the file's first bytes, up to the header length it states (or all the file has).
// Throws EngineError when the header is damaged, ForeignIndexError when it does not fit the
// table. The facts have no file name and type yet.
IndexFacts readParadoxPrimaryIndex(std::span<const std::uint8_t> header, const TableFacts& table);
IndexFacts readParadoxSecondaryIndex(std::span<const std::uint8_t> header, bool composite,
                                     const TableFacts& table, const NameDecoder& decoder);
