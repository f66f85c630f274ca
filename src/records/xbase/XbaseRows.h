// The records of an xBase table as rows: the feed that reads them in chunks, and the decoder
// of their values.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "RowBatch.h"
#include "RowReader.h"

class CheckSource;

std::vector<ValueColumn> xbaseValueColumns(const TableFacts& facts);

// Reads the records the header states (those the file holds), skipping deleted ones unless
// asked; damage to the table itself goes to problems.
std::unique_ptr<RecordFeed> xbaseRecordFeed(const TableFacts& facts, CheckSource& table,
                                            const RowReadOptions& options, RowReadResult& result,
                                            ProblemList& problems);
// memo: the memo file, nothing when it is missing.
std::unique_ptr<RecordDecoder> xbaseRecordDecoder(const TableFacts& facts, CheckSource* memo,
                                                  const std::atomic<bool>* cancel);
