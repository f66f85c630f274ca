/*
 * Takes values row by row, left to right, and writes a whole Parquet file to a forward-only sink.
 * Each add call checks the value against the column at m_nextColumn, hands it to that column's
 * chunk writer and moves on; endRow closes the row and flushes a row group once enough is
 * buffered. close writes the last group, the page index and the footer. m_offset mirrors the bytes
 * sent to the sink, and the positions recorded in the metadata come from it, so output that
 * bypasses writeBytes must be added to it by hand.
 */
#include "ParquetFileWriter.h"

#include <limits>

#include "OutputSink.h"
#include "PageIndex.h"
#include "ParquetError.h"
#include "PlainEncoder.h"

namespace {

constexpr std::string_view Magic = "PAR1";

}  // namespace

ParquetFileWriter::ParquetFileWriter(OutputSink& out, std::vector<ParquetColumn> columns,
                                     ParquetWriterOptions options)
    : m_out(out), m_options(std::move(options)) {
    checkSchema(columns);
    m_metadata.columns = std::move(columns);
    m_metadata.createdBy = m_options.createdBy;
    // Level 0 means no compression: m_compressor is not set here, and the footer's codec must say
    // so. Otherwise a compressor passed in the options is used before a new one is made.
    if (m_options.zstdLevel != 0) {
        m_compressor = m_options.compressor ? m_options.compressor
                                            : std::make_shared<ZstdCompressor>(m_options.zstdLevel);
    } else {
        m_metadata.codec = CompressionCodec::Uncompressed;
    }
    // Loops over the stored columns, since the parameter has been moved from.
    for (const ParquetColumn& column : m_metadata.columns) {
        m_chunks.push_back(
            std::make_unique<ColumnChunkWriter>(column, m_options, m_compressor.get()));
    }
    writeBytes(Magic);
}

void ParquetFileWriter::addKeyValue(std::string key, std::string value) {
    m_metadata.keyValues.emplace_back(std::move(key), std::move(value));
}

void ParquetFileWriter::refuse(const ParquetColumn& column, std::string_view what) const {
    throw ParquetError("column \"" + column.name + "\": " + std::string(what));
}

// Returns the column without moving on. The callers advance m_nextColumn only after their checks,
// so a refused value leaves the position in the row unchanged.
const ParquetColumn& ParquetFileWriter::nextColumn() {
    if (m_closed) {
        throw ParquetError("a value was given after the file was closed");
    }
    if (m_nextColumn >= m_metadata.columns.size()) {
        throw ParquetError("a row was given more values than the " +
                           std::to_string(m_metadata.columns.size()) + " columns");
    }
    return m_metadata.columns[m_nextColumn];
}

void ParquetFileWriter::addNull() {
    const ParquetColumn& column = nextColumn();
    if (column.required) {
        refuse(column, "a required column was given no value");
    }
    m_chunks[m_nextColumn++]->appendNull();
}

void ParquetFileWriter::addBoolean(bool value) {
    const ParquetColumn& column = nextColumn();
    if (column.meaning != ColumnMeaning::Boolean) {
        refuse(column, "a boolean was given to a column of another type");
    }
    m_chunks[m_nextColumn++]->appendBoolean(value);
}

void ParquetFileWriter::addInteger(std::int64_t value) {
    const ParquetColumn& column = nextColumn();
    // The 32-bit range is the default and serves Int32 and Date; narrower meanings replace it
    // below.
    std::int64_t low = std::numeric_limits<std::int32_t>::min();
    std::int64_t high = std::numeric_limits<std::int32_t>::max();
    switch (column.meaning) {
        case ColumnMeaning::Int16:
            low = std::numeric_limits<std::int16_t>::min();
            high = std::numeric_limits<std::int16_t>::max();
            break;
        case ColumnMeaning::Int32:
        case ColumnMeaning::Date:
            break;
        case ColumnMeaning::TimeMillis:
            low = 0;
            // The last millisecond of a day, 86399999; 24:00 itself is refused.
            high = std::int64_t{24} * 60 * 60 * 1000 - 1;
            break;
        case ColumnMeaning::Int64:
        case ColumnMeaning::TimestampMillis:
            // Every 64-bit value fits these columns, so they skip the range check and the
            // narrowing below.
            m_chunks[m_nextColumn++]->appendInt64(value);
            return;
        default:
            refuse(column, "an integer was given to a column of another type");
    }
    if (value < low || value > high) {
        refuse(column, std::to_string(value) + " is outside the column's range");
    }
    m_chunks[m_nextColumn++]->appendInt32(static_cast<std::int32_t>(value));
}

void ParquetFileWriter::addDouble(double value) {
    const ParquetColumn& column = nextColumn();
    if (column.meaning != ColumnMeaning::Double) {
        refuse(column, "a double was given to a column of another type");
    }
    m_chunks[m_nextColumn++]->appendDouble(value);
}

void ParquetFileWriter::addDecimal(Int128 unscaled) {
    const ParquetColumn& column = nextColumn();
    if (column.meaning != ColumnMeaning::Decimal) {
        refuse(column, "a decimal was given to a column of another type");
    }
    // The digit check comes before the narrowing casts below, which rely on it: the column's
    // physical type is chosen to hold its precision.
    if (!decimalFits(column.precision, unscaled)) {
        refuse(column, "a decimal has more than " + std::to_string(column.precision) + " digits");
    }
    ColumnChunkWriter& chunk = *m_chunks[m_nextColumn++];
    switch (column.physicalType()) {
        case PhysicalType::Int32:
            chunk.appendInt32(static_cast<std::int32_t>(unscaled));
            return;
        case PhysicalType::Int64:
            chunk.appendInt64(static_cast<std::int64_t>(unscaled));
            return;
        default:
            break;
    }
    // Fixed length: two's complement, the highest byte first.
    char bytes[16];
    // The length must not exceed the 16 bytes of the buffer, which hold the 38 digits a decimal
    // may have.
    const std::int32_t length = column.fixedLength();
    // Filled from the end, lowest byte first. The shift keeps the sign, so -2 in 9 bytes becomes
    // eight bytes of FF and then FE.
    for (std::int32_t at = length - 1; at >= 0; --at) {
        bytes[at] = static_cast<char>(static_cast<std::uint8_t>(unscaled & 0xFF));
        unscaled >>= 8;
    }
    chunk.appendBytes({bytes, static_cast<std::size_t>(length)});
}

void ParquetFileWriter::addBytes(std::string_view value) {
    const ParquetColumn& column = nextColumn();
    if (column.meaning != ColumnMeaning::String && column.meaning != ColumnMeaning::Binary) {
        refuse(column, "text or bytes were given to a column of another type");
    }
    // Lengths are kept to the signed 32-bit range, though the PLAIN prefix itself is unsigned.
    if (value.size() > std::numeric_limits<std::int32_t>::max()) {
        refuse(column, "a value of " + std::to_string(value.size()) + " bytes is too long");
    }
    m_chunks[m_nextColumn++]->appendBytes(value);
}

void ParquetFileWriter::endRow() {
    // Catches rows that are too short; nextColumn already stops those that are too long.
    if (m_nextColumn != m_metadata.columns.size()) {
        throw ParquetError("a row was given " + std::to_string(m_nextColumn) + " values for " +
                           std::to_string(m_metadata.columns.size()) + " columns");
    }
    m_nextColumn = 0;
    ++m_rowCount;
    ++m_rowGroupRows;
    std::size_t buffered = 0;
    for (const auto& chunk : m_chunks) {
        buffered += chunk->bufferedBytes();
    }
    // Checked after whole rows only, so all chunks of a group hold the same rows; a group may
    // exceed the limit by part of its last row.
    if (buffered >= m_options.rowGroupBytes) {
        flushRowGroup();
    }
}

void ParquetFileWriter::writeBytes(std::string_view bytes) {
    m_out.write(bytes);
    m_offset += static_cast<std::int64_t>(bytes.size());
}

void ParquetFileWriter::flushRowGroup() {
    // Keeps an empty row group out of the file when close follows a flush directly or no row was
    // added.
    if (m_rowGroupRows == 0) {
        return;
    }
    RowGroupMetadata rowGroup;
    rowGroup.rowCount = m_rowGroupRows;
    rowGroup.fileOffset = m_offset;
    for (const auto& chunk : m_chunks) {
        ColumnChunkMetadata written = chunk->finish(m_out, m_offset);
        // finish writes to the sink itself, so the offset is advanced here. compressedBytes must
        // equal what it wrote, or every later offset in the file is wrong.
        m_offset += written.compressedBytes;
        rowGroup.columns.push_back(std::move(written));
    }
    m_metadata.rowGroups.push_back(std::move(rowGroup));
    m_rowGroupRows = 0;
}

void ParquetFileWriter::writePageIndex() {
    // Every column index first, then every offset index, as readers expect to fetch each kind
    // in one read.
    for (RowGroupMetadata& rowGroup : m_metadata.rowGroups) {
        for (ColumnChunkMetadata& chunk : rowGroup.columns) {
            // A skipped chunk keeps offset -1, and the footer then leaves out its column index
            // fields.
            if (!hasColumnIndex(chunk.pages)) {
                continue;
            }
            const std::string index = serializeColumnIndex(chunk.pages);
            chunk.columnIndexOffset = m_offset;
            chunk.columnIndexLength = static_cast<std::int32_t>(index.size());
            writeBytes(index);
        }
    }
    for (RowGroupMetadata& rowGroup : m_metadata.rowGroups) {
        for (ColumnChunkMetadata& chunk : rowGroup.columns) {
            const std::string index = serializeOffsetIndex(chunk.pages);
            chunk.offsetIndexOffset = m_offset;
            chunk.offsetIndexLength = static_cast<std::int32_t>(index.size());
            writeBytes(index);
            // Released only in this second loop, because both indexes are built from the same
            // pages.
            chunk.pages = {};  // no longer needed
        }
    }
}

void ParquetFileWriter::close() {
    // A second close does nothing, so the footer is not written twice.
    if (m_closed) {
        return;
    }
    if (m_nextColumn != 0) {
        throw ParquetError("the last row was not ended");
    }
    flushRowGroup();
    if (m_options.pageIndex) {
        writePageIndex();
    }
    // Serialized after the page index, whose offsets and lengths the footer records.
    const std::string footer = serializeFileMetadata(m_metadata);
    writeBytes(footer);
    std::string tail;
    // The file ends with the footer's length in four bytes and the magic; readers start from these
    // 8 bytes and step back to find the footer.
    appendPlain(tail, static_cast<std::uint32_t>(footer.size()));
    tail += Magic;
    writeBytes(tail);
    m_closed = true;
}
