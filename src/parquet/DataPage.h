// One page of a column chunk: its header (PageHeader in parquet.thrift, never compressed) and
// its body, compressed whole. Data pages are of the first version: definition levels, then
// values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ParquetEnums.h"

class ZstdCompressor;

struct PageSizes {
    std::int64_t uncompressed = 0;  // header included
    std::int64_t compressed = 0;    // header included
};

// Appends a data page holding valueCount values (nulls included) to out.
PageSizes appendDataPage(std::string& out, std::string_view body, std::int32_t valueCount,
                         Encoding valueEncoding, ZstdCompressor* compressor);

// Appends the dictionary page of entryCount PLAIN values to out.
PageSizes appendDictionaryPage(std::string& out, std::string_view body, std::int32_t entryCount,
                               ZstdCompressor* compressor);
