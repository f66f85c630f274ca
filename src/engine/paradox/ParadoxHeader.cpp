// Reads the column definitions from the header of a Paradox table (versions 3.0 to 7).
//
// Layout, little-endian. A fixed part of 0x58 bytes; version 4 and later tables extend it to
// 0x78. Then, one after the other: a (type code, length) pair per field, a 4-byte pointer, a
// 4-byte pointer per field, the table's own name in a fixed area (261 bytes in version 7, else
// 79), and the NUL-terminated field names. The pointers are run-time values and mean nothing
// on disk. Version 4 and later follow the names with the field numbers and the sort order's
// name. Index files share the fixed part; memo (.mb) files have a header of their own. Record
// sizes and file sizes that do not add up are read, and become warnings in the table facts.
#include "paradox/ParadoxHeader.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "ByteReader.h"
#include "EngineError.h"
#include "HeaderBytes.h"
#include "ReadableText.h"

namespace {

// Fixed part.
constexpr std::uint64_t RecordSizeOffset = 0x00;      // u16
constexpr std::uint64_t HeaderSizeOffset = 0x02;      // u16: bytes before the first data block
constexpr std::uint64_t FileTypeOffset = 0x04;        // u8
constexpr std::uint64_t BlockSizeOffset = 0x05;       // u8: KiB per data block
constexpr std::uint64_t RecordCountOffset = 0x06;     // u32
constexpr std::uint64_t FileBlocksOffset = 0x0C;      // u16: data blocks in the file
constexpr std::uint64_t FieldCountOffset = 0x21;      // i16
constexpr std::uint64_t KeyFieldCountOffset = 0x23;   // i16
constexpr std::uint64_t OldChecksumOffset = 0x25;     // u32: the password checksum in 3.x
constexpr std::uint64_t SortOrderOffset = 0x29;       // u8
constexpr std::uint64_t WriteProtectedOffset = 0x38;  // u8
constexpr std::uint64_t VersionOffset = 0x39;         // u8
constexpr std::uint64_t AutoIncrementOffset = 0x49;   // i32: last value given to a "+" field
constexpr std::uint64_t FixedHeaderSize = 0x58;
// Extension of version 4 and later tables.
constexpr std::uint64_t ChecksumOffset = 0x5C;    // u32
constexpr std::uint64_t UpdateTimeOffset = 0x60;  // u32: seconds since 1970 (UTC), 0 if none
constexpr std::uint64_t CodePageOffset = 0x6A;    // u16
constexpr std::uint64_t ExtendedHeaderSize = 0x78;

// Stands at OldChecksumOffset when the checksum has moved to the extension.
constexpr std::uint32_t ChecksumMoved = 0xFF00FF00;

constexpr std::uint8_t FirstVersion = 0x03;          // 3.0
constexpr std::uint8_t FirstExtendedVersion = 0x05;  // 4.0
constexpr std::uint8_t Version7 = 0x0C;              // the last format there is

constexpr std::uint8_t KeyedTable = 0;
constexpr std::uint8_t PlainTable = 2;
constexpr std::uint8_t LastFileType = 8;  // types 1 and 3 to 8 are index files

constexpr std::uint64_t FieldInfoSize = 2;  // type code, length byte
constexpr std::uint64_t TableNamePointerSize = 4;
constexpr std::uint64_t FieldNamePointerSize = 4;
constexpr std::uint64_t TableNameAreaSize = 79;
constexpr std::uint64_t TableNameAreaSize7 = 261;

// A blob field's length counts the 10 bytes that locate the blob after its leader.
constexpr std::uint8_t BlobReferenceSize = 10;
// BCD fields always hold 32 digits in 17 bytes; the length byte gives those after the point.
constexpr std::uint8_t BcdCode = 0x17;
constexpr std::int32_t BcdDigits = 32;
constexpr std::uint64_t BcdWidth = 17;
constexpr std::uint8_t AutoIncrementCode = 0x16;

// Memo files start with a header block of type 0 and these bytes from offset 5.
constexpr std::uint64_t MemoSignatureOffset = 5;
constexpr std::array<std::uint8_t, 5> MemoSignature = {0x82, 0x73, 0x02, 0x00, 0x29};

bool looksLikeMemoFile(const ByteReader& reader) {
    if (!reader.contains(MemoSignatureOffset, MemoSignature.size()))
        return false;
    const auto signature = reader.bytes(MemoSignatureOffset, MemoSignature.size());
    return reader.u8(0) == 0 && std::ranges::equal(signature, MemoSignature);
}

TFieldDef fieldDef(std::uint8_t typeCode, std::uint8_t length) {
    const auto blobSize = [length] {
        return static_cast<std::uint16_t>(length > BlobReferenceSize ? length - BlobReferenceSize
                                                                     : 0);
    };
    switch (typeCode) {
        case 0x01:
            return length == 0 ? TFieldDef{{}, ftUnknown, 0, 0}
                               : TFieldDef{{}, ftString, length, 0};
        case 0x02:
            return {{}, ftDate, 0, 0};
        case 0x03:
            return {{}, length == 2 ? ftSmallint : ftUnknown, 0, 0};
        case 0x04:
            return {{}, ftInteger, 0, 0};
        case 0x05:
            return {{}, ftCurrency, 0, 0};
        case 0x06:
            return {{}, ftFloat, 0, 0};
        case 0x09:
            return {{}, ftBoolean, 0, 0};
        case 0x0C:
            return {{}, ftMemo, blobSize(), 0};
        case 0x0D:
            return {{}, ftBlob, blobSize(), 0};
        case 0x0E:
            return {{}, ftFmtMemo, blobSize(), 0};
        case 0x0F:
            return {{}, ftParadoxOle, blobSize(), 0};
        case 0x10:
            return {{}, ftGraphic, blobSize(), 0};
        case 0x14:
            return {{}, ftTime, 0, 0};
        case 0x15:
            return {{}, ftDateTime, 0, 0};
        case 0x16:
            return {{}, ftAutoInc, 0, 0};
        case 0x17:
            return {{}, ftBCD, length, BcdDigits};
        case 0x18:
            return length == 0 ? TFieldDef{{}, ftUnknown, 0, 0} : TFieldDef{{}, ftBytes, length, 0};
        default:
            return {{}, ftUnknown, 0, 0};
    }
}

std::string nativeTypeName(std::uint8_t typeCode) {
    switch (typeCode) {
        case 0x01:
            return "Alpha";
        case 0x02:
            return "Date";
        case 0x03:
            return "Short";
        case 0x04:
            return "Long";
        case 0x05:
            return "Money";
        case 0x06:
            return "Number";
        case 0x09:
            return "Logical";
        case 0x0C:
            return "Memo";
        case 0x0D:
            return "Binary";
        case 0x0E:
            return "Formatted memo";
        case 0x0F:
            return "OLE";
        case 0x10:
            return "Graphic";
        case 0x14:
            return "Time";
        case 0x15:
            return "Timestamp";
        case AutoIncrementCode:
            return "Autoincrement";
        case BcdCode:
            return "BCD";
        case 0x18:
            return "Bytes";
        default:
            return "unknown";
    }
}

std::string versionName(std::uint8_t version) {
    if (version == 0x03)
        return "Paradox 3.0";
    if (version == 0x04)
        return "Paradox 3.5";
    if (version < 0x0A)
        return "Paradox 4.x";
    if (version < Version7)
        return "Paradox 5.0";
    return "Paradox 7";
}

// "YYYY-MM-DD" of a time stamp in seconds since 1970; nothing for 0.
std::optional<std::string> dateOfTimeStamp(std::uint32_t seconds) {
    if (seconds == 0)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds(std::chrono::seconds(seconds)))};
    return ::isoDate(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

void readTableFacts(const ByteReader& reader, std::uint64_t fileSize, std::uint8_t version,
                    std::uint8_t fileType, TableFacts& facts) {
    facts.format = TableFormat::Paradox;
    facts.family = "Paradox";
    facts.version = versionName(version);
    facts.versionCode = version;
    facts.fileSize = fileSize;
    facts.headerLength = reader.u16(HeaderSizeOffset);
    facts.recordLength = reader.u16(RecordSizeOffset);
    facts.recordCount = reader.u32(RecordCountOffset);
    if (version >= FirstExtendedVersion)
        facts.lastUpdate = dateOfTimeStamp(reader.u32(UpdateTimeOffset));
    ParadoxFacts& paradox = facts.paradox.emplace();
    paradox.fileType = fileType;
    paradox.blockSize = std::uint32_t{reader.u8(BlockSizeOffset)} * 1024;
    paradox.blocksUsed = reader.u16(FileBlocksOffset);
    paradox.keyFieldCount = static_cast<std::uint32_t>(std::max<std::int16_t>(
        0, fileType == KeyedTable ? reader.i16(KeyFieldCountOffset) : std::int16_t{0}));
    paradox.sortOrderCode = reader.u8(SortOrderOffset);
    // The header keeps the last value used (real tables' largest key equals it), not the next.
    paradox.autoIncrementNext = std::int64_t{reader.i32(AutoIncrementOffset)} + 1;
    paradox.writeProtected = reader.u8(WriteProtectedOffset) != 0;
}

ColumnFacts columnFacts(std::uint64_t index, std::uint8_t typeCode, std::uint8_t length,
                        const TFieldDef& def, const TableFacts& facts) {
    ColumnFacts column;
    column.number = static_cast<std::uint32_t>(index + 1);
    column.kind = def.DataType;
    column.size = def.Size;
    column.precision = def.Precision;
    column.nativeType = typeCode;
    column.nativeTypeName = nativeTypeName(typeCode);
    column.length = length;
    column.decimals = typeCode == BcdCode ? length : 0;
    // The key fields come first in a keyed table.
    column.key = index < facts.paradox->keyFieldCount;
    if (typeCode == AutoIncrementCode)
        column.autoIncrement = AutoIncrementFacts{facts.paradox->autoIncrementNext, 1};
    return column;
}

// The record size against the fields, and the file size against the blocks it should hold.
void checkLengths(std::uint64_t recordBytes, TableFacts& facts) {
    if (recordBytes != facts.recordLength)
        facts.warn(WarningCode::RecordLengthMismatch,
                   "record size " + std::to_string(facts.recordLength) + " differs from the " +
                       std::to_string(recordBytes) + " bytes the fields take");
    checkFileSize(facts, facts.paradox->blocksUsed, facts.paradox->blockSize, "data blocks", 0);
}

}  // namespace

std::uint64_t paradoxHeaderLength(std::span<const std::uint8_t> first) {
    const ByteReader reader(first);
    const std::uint64_t length = reader.u16(HeaderSizeOffset);
    return reader.ok() ? length : 0;  // too short to say: no more than was read
}

ParadoxHeader readParadoxHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                const std::string& encoding) {
    const std::uint64_t wholeFileSize = fileSize;
    // Only what was read of the file counts, whatever its size on disk.
    fileSize = std::min<std::uint64_t>(fileSize, head.size());
    if (fileSize < FixedHeaderSize)
        throw EngineError("The file holds only " + groupedNumber(fileSize) +
                          " bytes, too few for a Paradox table's header of " +
                          std::to_string(FixedHeaderSize) + " bytes");
    ByteReader fixed(head.first(FixedHeaderSize));

    const std::uint8_t version = fixed.u8(VersionOffset);
    if (version < FirstVersion || version > Version7) {
        if (looksLikeMemoFile(fixed))
            throw EngineError("This is a Paradox memo file (.mb), not a table");
        throw EngineError("The header names a Paradox file version that does not exist (" +
                          hexByte(version) + ")");
    }

    const std::uint8_t fileType = fixed.u8(FileTypeOffset);
    if (fileType > LastFileType)
        throw EngineError("The header names a Paradox file type that does not exist (" +
                          std::to_string(fileType) + ")");
    if (fileType != KeyedTable && fileType != PlainTable)
        throw EngineError("This is a Paradox index file (file type " + std::to_string(fileType) +
                          "), not a table");

    const std::uint64_t headerSize = fixed.u16(HeaderSizeOffset);
    requireReadsInside(fixed, "fixed part");
    if (headerSize > fileSize)
        throw EngineError(headerPastEndFault(headerSize, fileSize));
    if (headerSize < FixedHeaderSize)
        throw EngineError(headerShorterThanFixedFault(headerSize, FixedHeaderSize));
    const bool extended = version >= FirstExtendedVersion;
    if (extended && headerSize < ExtendedHeaderSize)
        throw EngineError(headerShorterThanFixedFault(headerSize, ExtendedHeaderSize));
    ByteReader reader(head.first(headerSize));

    const std::int16_t fieldCount = reader.i16(FieldCountOffset);
    if (fieldCount < 1)
        throw EngineError("The header says the table has " + std::to_string(fieldCount) +
                          " fields, but a table has at least one");
    const auto count = static_cast<std::uint64_t>(fieldCount);

    const std::uint64_t descriptors = extended ? ExtendedHeaderSize : FixedHeaderSize;
    if (!reader.contains(descriptors, count * FieldInfoSize))
        throw EngineError("The descriptions of the table's " + groupedNumber(count) +
                          " fields run past the end of its header (" + groupedNumber(headerSize) +
                          " bytes)");

    ParadoxHeader header;
    header.codePage = extended ? reader.u16(CodePageOffset) : UnknownCodePage;
    // A 4.x or later table that still has a checksum in the old place (not the marker) is
    // taken at its word: asking for a password is safer than ignoring one.
    const std::uint32_t oldChecksum = reader.u32(OldChecksumOffset);
    header.passwordChecksum =
        extended && oldChecksum == ChecksumMoved ? reader.u32(ChecksumOffset) : oldChecksum;

    const std::uint64_t tableName =
        descriptors + count * FieldInfoSize + TableNamePointerSize + count * FieldNamePointerSize;
    const std::uint64_t namesStart =
        tableName + (version == Version7 ? TableNameAreaSize7 : TableNameAreaSize);
    std::uint64_t name = namesStart;
    std::vector<std::string_view> names;
    names.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t end = reader.find(0, name, headerSize);
        if (name >= headerSize || end == headerSize)
            throw EngineError("The name of field " + std::to_string(i + 1) +
                              " runs past the end of the header");
        names.push_back(reader.cStringView(name, end - name));
        name = end + 1;
    }
    requireReadsInside(reader, "field names");

    TableFacts& facts = header.facts;
    readTableFacts(reader, wholeFileSize, version, fileType, facts);
    facts.encrypted = header.passwordChecksum != 0;
    const CodePageMark mark{header.codePage, CodePageSource::ParadoxCodePage};
    facts.codePage = chooseCodePage(encoding, {&mark, 1}, names);
    const NameDecoder decoder(facts.codePage);
    facts.paradox->tableName = decoder.toUtf8(reader.cString(tableName, namesStart - tableName));
    // Version 4 and later keep the field numbers after the names, then the sort order's name.
    if (extended) {
        const std::uint64_t sortOrder = std::min(name + count * 2, headerSize);
        facts.paradox->sortOrder = readableText(reader.cString(sortOrder, headerSize - sortOrder));
    }

    header.fields.reserve(count);
    facts.columns.reserve(count);
    std::uint64_t recordBytes = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t descriptor = descriptors + i * FieldInfoSize;
        const std::uint8_t typeCode = reader.u8(descriptor);
        const std::uint8_t length = reader.u8(descriptor + 1);
        TFieldDef field = fieldDef(typeCode, length);
        bool clean = true;
        field.Name = decoder.toUtf8(names[i], &clean);
        recordBytes += typeCode == BcdCode ? BcdWidth : length;

        ColumnFacts column = columnFacts(i, typeCode, length, field, facts);
        column.name = field.Name;
        // Spelt out only for a warning: nearly every column has none.
        const auto where = [&] {
            return "column " + std::to_string(i + 1) + " \"" + field.Name + "\"";
        };
        if (!clean)
            facts.warn(
                WarningCode::InvalidNameBytes,
                where() + ": its name holds bytes that are not valid in " + facts.codePage.name);
        if (column.nativeTypeName == "unknown")
            facts.warn(WarningCode::UnknownType,
                       where() + " has the unknown type code " + hexByte(typeCode));
        facts.columns.push_back(std::move(column));
        header.fields.push_back(std::move(field));
    }
    checkLengths(recordBytes, facts);
    requireReadsInside(reader, "field descriptors");
    return header;
}
