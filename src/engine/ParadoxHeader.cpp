// Reads the column definitions from the header of a Paradox table (versions 3.0 to 7).
//
// Layout, little-endian. A fixed part of 0x58 bytes; version 4 and later tables extend it to
// 0x78. Then, one after the other: a (type code, length) pair per field, a 4-byte pointer, a
// 4-byte pointer per field, the table's own name in a fixed area (261 bytes in version 7, else
// 79), and the NUL-terminated field names. The pointers are run-time values and mean nothing
// on disk. Index files share the fixed part; memo (.mb) files have a header of their own.
#include "ParadoxHeader.h"

#include <algorithm>
#include <array>
#include <string>

#include "ByteReader.h"
#include "EngineError.h"

namespace {

// Fixed part.
constexpr std::uint64_t HeaderSizeOffset = 0x02;   // u16: bytes before the first data block
constexpr std::uint64_t FileTypeOffset = 0x04;     // u8
constexpr std::uint64_t FieldCountOffset = 0x21;   // i16
constexpr std::uint64_t OldChecksumOffset = 0x25;  // u32: the password checksum in 3.x
constexpr std::uint64_t VersionOffset = 0x39;      // u8
constexpr std::uint64_t FixedHeaderSize = 0x58;
// Extension of version 4 and later tables.
constexpr std::uint64_t ChecksumOffset = 0x5C;  // u32
constexpr std::uint64_t CodePageOffset = 0x6A;  // u16
constexpr std::uint64_t ExtendedHeaderSize = 0x78;

// Stands at OldChecksumOffset when the checksum has moved to the extension.
constexpr std::uint32_t ChecksumMoved = 0xFF00FF00;

constexpr std::uint8_t FirstVersion = 0x03;          // 3.0
constexpr std::uint8_t FirstExtendedVersion = 0x05;  // 4.0
constexpr std::uint8_t Version7 = 0x0C;              // the last format there is

constexpr std::uint8_t KeyedTable = 0;
constexpr std::uint8_t Table = 2;
constexpr std::uint8_t LastFileType = 8;  // types 1 and 3 to 8 are index files

constexpr std::uint64_t FieldInfoSize = 2;  // type code, length byte
constexpr std::uint64_t TableNamePointerSize = 4;
constexpr std::uint64_t FieldNamePointerSize = 4;
constexpr std::uint64_t TableNameAreaSize = 79;
constexpr std::uint64_t TableNameAreaSize7 = 261;

// A blob field's length counts the 10 bytes that locate the blob after its leader.
constexpr std::uint8_t BlobReferenceSize = 10;
// BCD fields always hold 32 digits; the length byte gives those after the point.
constexpr std::int32_t BcdDigits = 32;

// Memo files start with a header block of type 0 and these bytes from offset 5.
constexpr std::uint64_t MemoSignatureOffset = 5;
constexpr std::array<std::uint8_t, 5> MemoSignature = {0x82, 0x73, 0x02, 0x00, 0x29};

std::string hexByte(std::uint8_t value) {
    constexpr char Digits[] = "0123456789ABCDEF";
    return std::string("0x") + Digits[value >> 4] + Digits[value & 0x0F];
}

bool looksLikeMemoFile(ByteReader& reader) {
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

}  // namespace

ParadoxHeader readParadoxHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    // Only what was read of the file counts, whatever its size on disk.
    fileSize = std::min<std::uint64_t>(fileSize, head.size());
    if (fileSize < FixedHeaderSize)
        throw EngineError("file too short for a Paradox header (" + std::to_string(fileSize) +
                          " bytes)");
    ByteReader fixed(head.first(FixedHeaderSize));

    const std::uint8_t version = fixed.u8(VersionOffset);
    if (version < FirstVersion || version > Version7) {
        if (looksLikeMemoFile(fixed))
            throw EngineError("this is a Paradox memo file (.mb), not a table");
        throw EngineError("unknown file version " + hexByte(version));
    }

    const std::uint8_t fileType = fixed.u8(FileTypeOffset);
    if (fileType > LastFileType)
        throw EngineError("unknown file type " + std::to_string(fileType));
    if (fileType != KeyedTable && fileType != Table)
        throw EngineError("this is a Paradox index file, not a table (file type " +
                          std::to_string(fileType) + ")");

    const std::uint64_t headerSize = fixed.u16(HeaderSizeOffset);
    if (headerSize > fileSize)
        throw EngineError("header length " + std::to_string(headerSize) +
                          " runs past the end of the file (" + std::to_string(fileSize) +
                          " bytes)");
    if (headerSize < FixedHeaderSize)
        throw EngineError("header length " + std::to_string(headerSize) +
                          " is smaller than the fixed header (" + std::to_string(FixedHeaderSize) +
                          ")");
    const bool extended = version >= FirstExtendedVersion;
    if (extended && headerSize < ExtendedHeaderSize)
        throw EngineError("header length " + std::to_string(headerSize) +
                          " is smaller than the fixed header of a version 4 or later table (" +
                          std::to_string(ExtendedHeaderSize) + ")");
    ByteReader reader(head.first(headerSize));

    const std::int16_t fieldCount = reader.i16(FieldCountOffset);
    if (fieldCount < 1)
        throw EngineError("impossible field count " + std::to_string(fieldCount));
    const auto count = static_cast<std::uint64_t>(fieldCount);

    const std::uint64_t descriptors = extended ? ExtendedHeaderSize : FixedHeaderSize;
    if (!reader.contains(descriptors, count * FieldInfoSize))
        throw EngineError("the " + std::to_string(count) +
                          " field descriptors run past the header (" + std::to_string(headerSize) +
                          " bytes)");

    ParadoxHeader header;
    header.codePage = extended ? reader.u16(CodePageOffset) : UnknownCodePage;
    // A 4.x or later table that still has a checksum in the old place (not the marker) is
    // taken at its word: asking for a password is safer than ignoring one.
    const std::uint32_t oldChecksum = reader.u32(OldChecksumOffset);
    header.passwordChecksum =
        extended && oldChecksum == ChecksumMoved ? reader.u32(ChecksumOffset) : oldChecksum;

    const NameDecoder decoder(header.codePage);
    std::uint64_t name = descriptors + count * (FieldInfoSize + FieldNamePointerSize) +
                         TableNamePointerSize +
                         (version == Version7 ? TableNameAreaSize7 : TableNameAreaSize);
    header.fields.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t end = reader.find(0, name, headerSize);
        if (name >= headerSize || end == headerSize)
            throw EngineError("name of field " + std::to_string(i + 1) + " runs past the header");
        const std::uint64_t descriptor = descriptors + i * FieldInfoSize;
        TFieldDef field = fieldDef(reader.u8(descriptor), reader.u8(descriptor + 1));
        field.Name = decoder.toUtf8(reader.cString(name, end - name));
        header.fields.push_back(std::move(field));
        name = end + 1;
    }
    return header;
}
