// Writes a Parquet file row by row: each row's values in column order, then endRow(); row
// groups are cut by size as they fill; close() writes the footer. Values are checked against
// their column's meaning, and a value the column cannot hold throws ParquetError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ColumnChunkWriter.h"
#include "FileMetadata.h"
#include "ParquetSchema.h"
#include "ParquetWriterOptions.h"
#include "ZstdCompressor.h"

class OutputSink;

class ParquetFileWriter {
public:
    ParquetFileWriter(OutputSink& out, std::vector<ParquetColumn> columns,
                      ParquetWriterOptions options = {});
    ParquetFileWriter(const ParquetFileWriter&) = delete;
    ParquetFileWriter& operator=(const ParquetFileWriter&) = delete;

    // A pair for the footer's key-value metadata; any time before close().
    void addKeyValue(std::string key, std::string value);

    // The next value of the row. addNull() on a required column throws.
    void addNull();
    void addBoolean(bool value);
    // Int16, Int32, Int64, Date (days), TimeMillis, TimestampMillis; range-checked.
    void addInteger(std::int64_t value);
    void addDouble(double value);
    // Decimal: the unscaled value, at most precision digits (decimalFits).
    void addDecimal(Int128 unscaled);
    // String (UTF-8, not checked here) and Binary.
    void addBytes(std::string_view value);
    void endRow();

    // Writes what is buffered and the footer; the writer takes no values after it.
    void close();

    std::int64_t rowsWritten() const { return m_rowCount; }
    const std::vector<ParquetColumn>& columns() const { return m_metadata.columns; }

private:
    const ParquetColumn& nextColumn();
    [[noreturn]] void refuse(const ParquetColumn& column, std::string_view what) const;
    void writeBytes(std::string_view bytes);
    void flushRowGroup();
    void writePageIndex();

    OutputSink& m_out;
    ParquetWriterOptions m_options;
    FileMetadata m_metadata;
    std::shared_ptr<ZstdCompressor> m_compressor;
    std::vector<std::unique_ptr<ColumnChunkWriter>> m_chunks;
    std::size_t m_nextColumn = 0;
    std::int64_t m_rowCount = 0;
    std::int64_t m_rowGroupRows = 0;
    std::int64_t m_offset = 0;
    bool m_closed = false;
};
