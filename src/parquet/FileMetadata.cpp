/*
 * Turns a filled FileMetadata into the footer's bytes by walking it once, top down: schema, row
 * groups with their column chunks, key-value pairs, creator and column orders. Each helper writes
 * into the same ThriftCompactWriter and closes the structs it opens, so the nesting holds only if
 * begin, field and end calls stay paired. Fields go out in rising id order within each struct. The
 * offsets, sizes and statistics must be final beforehand, since nothing is patched afterwards;
 * only the row total and the row group sizes are computed here.
 */
#include "FileMetadata.h"

#include "ThriftCompactWriter.h"

namespace {

using Type = ThriftCompactWriter::Type;

// parquet.thrift's field ids, named once.
namespace FileField {
constexpr std::int16_t Version = 1, Schema = 2, RowCount = 3, RowGroups = 4, KeyValues = 5,
                       CreatedBy = 6, ColumnOrders = 7;
}
namespace SchemaField {
constexpr std::int16_t Type = 1, TypeLength = 2, Repetition = 3, Name = 4, ChildCount = 5,
                       Converted = 6, Scale = 7, Precision = 8, Logical = 10;
}
namespace LogicalField {
constexpr std::int16_t String = 1, Decimal = 5, Date = 6, Time = 7, Timestamp = 8, Integer = 10;
}
namespace RowGroupField {
constexpr std::int16_t Columns = 1, ByteSize = 2, RowCount = 3, FileOffset = 5, CompressedSize = 6,
                       Ordinal = 7;
}
namespace ChunkField {
constexpr std::int16_t FileOffset = 2, Metadata = 3, OffsetIndexOffset = 4, OffsetIndexLength = 5,
                       ColumnIndexOffset = 6, ColumnIndexLength = 7;
}
namespace ChunkMetaField {
constexpr std::int16_t Type = 1, Encodings = 2, Path = 3, Codec = 4, ValueCount = 5,
                       UncompressedSize = 6, CompressedSize = 7, DataPageOffset = 9,
                       DictionaryPageOffset = 11, Statistics = 12, EncodingStats = 13;
}
namespace StatisticsField {
constexpr std::int16_t NullCount = 3, MaxValue = 5, MinValue = 6;
}

// Version 2 of the format: the logical types below need it.
constexpr std::int32_t FormatVersion = 2;

// Time units and the time zone flag of TIME and TIMESTAMP.
void writeMillisUnit(ThriftCompactWriter& out) {
    out.fieldBool(1, false);  // isAdjustedToUTC: these values carry no zone
    out.fieldStruct(2);       // unit
    out.fieldEmptyStruct(1);  // MILLIS
    out.endStruct();
}

// The logical type is a Thrift union, written as a struct with a single field set: the outer
// struct is the schema element's field, the inner one names the kind and holds its parameters. A
// column of Int16, for example, becomes Logical, then Integer, with width 16 and the signed flag.
void writeLogicalType(ThriftCompactWriter& out, const ParquetColumn& column) {
    switch (column.meaning) {
        case ColumnMeaning::Boolean:
        case ColumnMeaning::Double:
        case ColumnMeaning::Binary:
            // These have no logical type, and nothing has been opened for them, so they must leave
            // before the two endStruct calls below.
            return;
        case ColumnMeaning::Int16:
        case ColumnMeaning::Int32:
        case ColumnMeaning::Int64: {
            out.fieldStruct(SchemaField::Logical);
            out.fieldStruct(LogicalField::Integer);
            const std::int8_t bitWidth = column.meaning == ColumnMeaning::Int16   ? std::int8_t{16}
                                         : column.meaning == ColumnMeaning::Int32 ? std::int8_t{32}
                                                                                  : std::int8_t{64};
            out.fieldByte(1, bitWidth);
            // The signed flag: the integers of all three widths are signed.
            out.fieldBool(2, true);
            break;
        }
        case ColumnMeaning::Decimal:
            out.fieldStruct(SchemaField::Logical);
            out.fieldStruct(LogicalField::Decimal);
            // Inside the logical type scale comes before precision, as in the converted form: a
            // decimal of 10 digits with 2 after the point writes 2, then 10.
            out.fieldI32(1, static_cast<std::int32_t>(column.scale));
            out.fieldI32(2, static_cast<std::int32_t>(column.precision));
            break;
        case ColumnMeaning::Date:
            out.fieldStruct(SchemaField::Logical);
            // A date has no parameters, so the struct opened here stays empty and is closed by the
            // shared code below.
            out.fieldStruct(LogicalField::Date);
            break;
        case ColumnMeaning::TimeMillis:
            out.fieldStruct(SchemaField::Logical);
            out.fieldStruct(LogicalField::Time);
            writeMillisUnit(out);
            break;
        case ColumnMeaning::TimestampMillis:
            out.fieldStruct(SchemaField::Logical);
            out.fieldStruct(LogicalField::Timestamp);
            writeMillisUnit(out);
            break;
        case ColumnMeaning::String:
            out.fieldStruct(SchemaField::Logical);
            out.fieldStruct(LogicalField::String);
            break;
    }
    // Closes the kind first, then the union around it. A new case that breaks out of the switch
    // must leave exactly these two structs open.
    out.endStruct();
    out.endStruct();
}

// The older annotation, for readers that know no logical types. TIME and TIMESTAMP have none:
// theirs would say the values are in UTC.
void writeConvertedType(ThriftCompactWriter& out, const ParquetColumn& column) {
    auto converted = [&](ConvertedType type) {
        out.fieldI32(SchemaField::Converted, static_cast<std::int32_t>(type));
    };
    switch (column.meaning) {
        case ColumnMeaning::Int16:
            converted(ConvertedType::Int16);
            break;
        case ColumnMeaning::Int32:
            converted(ConvertedType::Int32);
            break;
        case ColumnMeaning::Int64:
            converted(ConvertedType::Int64);
            break;
        case ColumnMeaning::Decimal:
            converted(ConvertedType::Decimal);
            // The older annotation keeps scale and precision in the schema element itself, so they
            // are written here and again inside the logical type.
            out.fieldI32(SchemaField::Scale, static_cast<std::int32_t>(column.scale));
            out.fieldI32(SchemaField::Precision, static_cast<std::int32_t>(column.precision));
            break;
        case ColumnMeaning::Date:
            converted(ConvertedType::Date);
            break;
        case ColumnMeaning::String:
            converted(ConvertedType::Utf8);
            break;
        // Boolean, Double and Binary land here along with the times, and their element carries no
        // converted type.
        default:
            break;
    }
}

void writeSchema(ThriftCompactWriter& out, const std::vector<ParquetColumn>& columns) {
    // The schema is a tree flattened depth first, and the root counts as an element: three columns
    // give a list of four.
    out.fieldList(FileField::Schema, Type::Struct, columns.size() + 1);
    out.beginStruct();
    out.fieldBinary(SchemaField::Name, "schema");
    // The child count is what marks the root as a group; it has no physical type or repetition.
    // The columns that follow are its leaves, so their number must match this count.
    out.fieldI32(SchemaField::ChildCount, static_cast<std::int32_t>(columns.size()));
    out.endStruct();
    for (const ParquetColumn& column : columns) {
        out.beginStruct();
        out.fieldI32(SchemaField::Type, static_cast<std::int32_t>(column.physicalType()));
        // Only fixed-length columns need a length in the schema, as readers cannot find it in the
        // values.
        if (column.physicalType() == PhysicalType::FixedLenByteArray) {
            out.fieldI32(SchemaField::TypeLength, column.fixedLength());
        }
        out.fieldI32(SchemaField::Repetition,
                     static_cast<std::int32_t>(column.required ? Repetition::Required
                                                               : Repetition::Optional));
        out.fieldBinary(SchemaField::Name, column.name);
        // Converted type before logical type: fields 6 to 8 come ahead of field 10.
        writeConvertedType(out, column);
        writeLogicalType(out, column);
        out.endStruct();
    }
}

void writeStatistics(ThriftCompactWriter& out, const StatisticsValues& statistics) {
    out.fieldStruct(ChunkMetaField::Statistics);
    out.fieldI64(StatisticsField::NullCount, statistics.nullCount);
    // Bounds are written as a pair or not at all, while the null count is always there: a chunk of
    // nulls alone has a count and no bounds. An empty string is a present bound and is written.
    if (statistics.max && statistics.min) {
        out.fieldBinary(StatisticsField::MaxValue, *statistics.max);
        out.fieldBinary(StatisticsField::MinValue, *statistics.min);
    }
    out.endStruct();
}

// Writes one ColumnChunk struct with the ColumnMetaData nested in it. The column supplies the type
// and name, the chunk what was measured while writing, and the codec is the same for the whole
// file.
void writeColumnChunk(ThriftCompactWriter& out, const ParquetColumn& column,
                      const ColumnChunkMetadata& chunk, CompressionCodec codec) {
    out.beginStruct();
    out.fieldI64(ChunkField::FileOffset, 0);  // no longer read; the offsets below are
    out.fieldStruct(ChunkField::Metadata);
    out.fieldI32(ChunkMetaField::Type, static_cast<std::int32_t>(column.physicalType()));
    out.fieldList(ChunkMetaField::Encodings, Type::I32, chunk.encodings.size());
    for (const Encoding encoding : chunk.encodings) {
        out.elementI32(static_cast<std::int32_t>(encoding));
    }
    // The path has a single part because each column sits directly under the root.
    out.fieldList(ChunkMetaField::Path, Type::Binary, 1);
    out.elementBinary(column.name);
    out.fieldI32(ChunkMetaField::Codec, static_cast<std::int32_t>(codec));
    out.fieldI64(ChunkMetaField::ValueCount, chunk.valueCount);
    out.fieldI64(ChunkMetaField::UncompressedSize, chunk.uncompressedBytes);
    out.fieldI64(ChunkMetaField::CompressedSize, chunk.compressedBytes);
    out.fieldI64(ChunkMetaField::DataPageOffset, chunk.dataPageOffset);
    // Offset -1 means no dictionary page, and the optional field is left out rather than written
    // as a negative position.
    if (chunk.dictionaryPageOffset >= 0) {
        out.fieldI64(ChunkMetaField::DictionaryPageOffset, chunk.dictionaryPageOffset);
    }
    writeStatistics(out, chunk.statistics);
    out.fieldList(ChunkMetaField::EncodingStats, Type::Struct, chunk.pageEncodings.size());
    // One struct per kind of page and encoding: a Plain dictionary page and four RleDictionary
    // data pages make two entries, with counts 1 and 4.
    for (const PageEncodingCount& pages : chunk.pageEncodings) {
        out.beginStruct();
        out.fieldI32(1, static_cast<std::int32_t>(pages.pageType));
        out.fieldI32(2, static_cast<std::int32_t>(pages.encoding));
        out.fieldI32(3, pages.count);
        out.endStruct();
    }
    // Ends the metadata struct; the index positions below belong to the chunk around it, whose ids
    // start over.
    out.endStruct();
    // The two indexes are tested apart, because a chunk may have an offset index but no column
    // index when some page lacks bounds.
    if (chunk.offsetIndexOffset >= 0) {
        out.fieldI64(ChunkField::OffsetIndexOffset, chunk.offsetIndexOffset);
        out.fieldI32(ChunkField::OffsetIndexLength, chunk.offsetIndexLength);
    }
    if (chunk.columnIndexOffset >= 0) {
        out.fieldI64(ChunkField::ColumnIndexOffset, chunk.columnIndexOffset);
        out.fieldI32(ChunkField::ColumnIndexLength, chunk.columnIndexLength);
    }
    out.endStruct();
}

void writeRowGroup(ThriftCompactWriter& out, const FileMetadata& metadata,
                   const RowGroupMetadata& rowGroup, std::size_t ordinal) {
    // The group's sizes are sums over its chunks: chunks of 1000 and 500 bytes stored in 300 and
    // 200 give 1500 and 500.
    std::int64_t uncompressed = 0;
    std::int64_t compressed = 0;
    for (const ColumnChunkMetadata& chunk : rowGroup.columns) {
        uncompressed += chunk.uncompressedBytes;
        compressed += chunk.compressedBytes;
    }
    out.beginStruct();
    out.fieldList(RowGroupField::Columns, Type::Struct, rowGroup.columns.size());
    for (std::size_t index = 0; index < rowGroup.columns.size(); ++index) {
        // Chunks are matched to columns by position, so a row group must hold its chunks in schema
        // order and no more of them than there are columns.
        writeColumnChunk(out, metadata.columns[index], rowGroup.columns[index], metadata.codec);
    }
    out.fieldI64(RowGroupField::ByteSize, uncompressed);
    out.fieldI64(RowGroupField::RowCount, rowGroup.rowCount);
    out.fieldI64(RowGroupField::FileOffset, rowGroup.fileOffset);
    out.fieldI64(RowGroupField::CompressedSize, compressed);
    // The ordinal is an optional 16-bit field: row group 32767 is the last to carry it, and later
    // ones go without instead of wrapping to a negative number.
    if (ordinal <= static_cast<std::size_t>(INT16_MAX)) {
        out.fieldI16(RowGroupField::Ordinal, static_cast<std::int16_t>(ordinal));
    }
    out.endStruct();
}

}  // namespace

std::string serializeFileMetadata(const FileMetadata& metadata) {
    ThriftCompactWriter out;
    out.beginStruct();
    out.fieldI32(FileField::Version, FormatVersion);
    writeSchema(out, metadata.columns);
    // The file's row count is derived from the row groups, so the two cannot disagree.
    std::int64_t rows = 0;
    for (const RowGroupMetadata& rowGroup : metadata.rowGroups) {
        rows += rowGroup.rowCount;
    }
    out.fieldI64(FileField::RowCount, rows);
    out.fieldList(FileField::RowGroups, Type::Struct, metadata.rowGroups.size());
    for (std::size_t index = 0; index < metadata.rowGroups.size(); ++index) {
        writeRowGroup(out, metadata, metadata.rowGroups[index], index);
    }
    // The list is optional and left out when there are no pairs.
    if (!metadata.keyValues.empty()) {
        out.fieldList(FileField::KeyValues, Type::Struct, metadata.keyValues.size());
        for (const auto& [key, value] : metadata.keyValues) {
            out.beginStruct();
            out.fieldBinary(1, key);
            out.fieldBinary(2, value);
            out.endStruct();
        }
    }
    out.fieldBinary(FileField::CreatedBy, metadata.createdBy);
    // Each column's bounds follow the order of its type, so readers may trust min and max.
    out.fieldList(FileField::ColumnOrders, Type::Struct, metadata.columns.size());
    // One entry per column, without the root that the schema list counts.
    for (std::size_t index = 0; index < metadata.columns.size(); ++index) {
        out.beginStruct();
        out.fieldEmptyStruct(1);  // TYPE_ORDER
        out.endStruct();
    }
    out.endStruct();
    return out.take();
}
