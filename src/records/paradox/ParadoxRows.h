// The records of a Paradox table as rows: the feed that follows the chain of data blocks, and
// the decoder of their values.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "RowBatch.h"
#include "RowReader.h"

class CheckSource;

std::vector<ValueColumn> paradoxValueColumns(const TableFacts& facts);

// Follows the block chain from the first block; an encrypted table is deciphered with the
// password (EngineError without it, or with another). Damage to the chain goes to problems.
std::unique_ptr<RecordFeed> paradoxRecordFeed(const TableFacts& facts, CheckSource& table,
                                              const RowReadOptions& options, ProblemList& problems,
                                              std::optional<std::uint32_t>& checksum);
// memo: the .mb file, nothing when it is missing; checksum: where the table is encrypted.
std::unique_ptr<RecordDecoder> paradoxRecordDecoder(const TableFacts& facts, CheckSource* memo,
                                                    std::optional<std::uint32_t> checksum);
