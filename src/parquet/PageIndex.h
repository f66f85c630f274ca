// The page index of a column chunk (ColumnIndex and OffsetIndex in parquet.thrift): where each
// data page starts, its first row, and its bounds and nulls, so that a reader skips the pages a
// filter rules out and seeks straight to a row. Written after the row groups, before the footer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ColumnStatistics.h"

struct PageIndexEntry {
    std::int64_t offset = 0;  // in the file (in its chunk until the chunk is placed)
    std::int32_t compressedSize = 0;  // header included
    std::int64_t firstRow = 0;        // in the row group
    std::int64_t valueCount = 0;      // nulls included
    StatisticsValues statistics;
};

// True when every page with a value has both bounds (none too long to keep, not only NaN):
// a column index needs them all.
bool hasColumnIndex(const std::vector<PageIndexEntry>& pages);

// The pages' ColumnIndex and OffsetIndex, each a Thrift struct of its own.
std::string serializeColumnIndex(const std::vector<PageIndexEntry>& pages);
std::string serializeOffsetIndex(const std::vector<PageIndexEntry>& pages);
