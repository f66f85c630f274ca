// One column of the row group being written: its values gathered into pages (dictionary-encoded
// while the dictionary stays small, PLAIN after), its statistics, and at the row group's end the
// column chunk with its metadata.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ColumnStatistics.h"
#include "DataPage.h"
#include "DictionaryEncoder.h"
#include "FileMetadata.h"
#include "ParquetWriterOptions.h"
#include "PlainEncoder.h"

class OutputSink;
class ZstdCompressor;

class ColumnChunkWriter {
public:
    ColumnChunkWriter(const ParquetColumn& column, const ParquetWriterOptions& options,
                      ZstdCompressor* compressor);

    // Values in the column's physical type; the caller has checked the type.
    void appendNull();
    void appendBoolean(bool value);
    void appendInt32(std::int32_t value);
    void appendInt64(std::int64_t value);
    void appendDouble(double value);
    void appendBytes(std::string_view value);

    // Bytes held for this row group, before compression.
    std::size_t bufferedBytes() const;
    // Writes the column chunk to out, where it starts at fileOffset in the file, and starts over
    // for the next row group.
    ColumnChunkMetadata finish(OutputSink& out, std::int64_t fileOffset);

private:
    void appendDefined();
    void appendEncoded(std::string_view plainBytes);
    void endValue();
    void flushPage();
    void addPageSizes(const PageSizes& sizes);

    const ParquetColumn& m_column;
    const ParquetWriterOptions& m_options;
    ZstdCompressor* m_compressor;
    PhysicalType m_type;

    // The page being filled.
    std::vector<std::uint32_t> m_definitionLevels;
    std::vector<std::uint32_t> m_indices;
    std::string m_plain;
    BooleanPacker m_booleans;
    std::int32_t m_pageValues = 0;

    // The chunk so far.
    bool m_useDictionary;
    std::int32_t m_dictionaryPages = 0;  // data pages of dictionary indices
    std::int32_t m_plainPages = 0;
    DictionaryEncoder m_dictionary;
    std::string m_pages;
    ColumnStatistics m_statistics;      // the pages written so far
    ColumnStatistics m_pageStatistics;  // the page being filled
    std::vector<PageIndexEntry> m_pageIndex;
    std::int64_t m_values = 0;
    std::int64_t m_uncompressed = 0;
    std::int64_t m_compressed = 0;
    std::string m_pageBody;
};
