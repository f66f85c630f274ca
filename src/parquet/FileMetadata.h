// The footer of a Parquet file (FileMetaData in parquet.thrift): the schema, each row group's
// column chunks with their offsets, sizes, encodings and statistics, and key-value pairs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ColumnStatistics.h"
#include "PageIndex.h"
#include "ParquetSchema.h"

// How many pages of a kind a chunk holds in an encoding, so that readers know whether every data
// page goes through the dictionary.
struct PageEncodingCount {
    PageType pageType = PageType::DataPage;
    Encoding encoding = Encoding::Plain;
    std::int32_t count = 0;
};

struct ColumnChunkMetadata {
    std::vector<Encoding> encodings;
    std::vector<PageEncodingCount> pageEncodings;
    std::int64_t valueCount = 0;  // nulls included
    std::int64_t uncompressedBytes = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t dataPageOffset = 0;
    std::int64_t dictionaryPageOffset = -1;  // -1: no dictionary page
    StatisticsValues statistics;
    std::vector<PageIndexEntry> pages;  // the data pages, for the page index
    // Where the chunk's page index went; -1: not written.
    std::int64_t columnIndexOffset = -1;
    std::int32_t columnIndexLength = 0;
    std::int64_t offsetIndexOffset = -1;
    std::int32_t offsetIndexLength = 0;
};

struct RowGroupMetadata {
    std::vector<ColumnChunkMetadata> columns;
    std::int64_t rowCount = 0;
    std::int64_t fileOffset = 0;
};

struct FileMetadata {
    std::vector<ParquetColumn> columns;
    std::vector<RowGroupMetadata> rowGroups;
    std::vector<std::pair<std::string, std::string>> keyValues;
    std::string createdBy;
    CompressionCodec codec = CompressionCodec::Zstd;
};

// The footer's bytes in the Thrift compact protocol.
std::string serializeFileMetadata(const FileMetadata& metadata);
