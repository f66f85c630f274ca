// Writes the header of a Paradox table (or index) field by field, for tests and sample tables.
#include "ParadoxBuilder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {

// Lays out a Paradox header in memory from facts collected by chained setters, then appends empty
// data blocks. The setters only store values; build decides the layout, so their order doesn't
// matter except that field calls set the column order. The version and file type decide through
// hasNames and hasExtension which parts exist. namesOffset, bytesUsed and headerLength compute
// positions from the same rules that build follows while writing, so a change to one must be made
// in the other.
constexpr std::size_t RecordSizeOffset = 0x00;
constexpr std::size_t HeaderSizeOffset = 0x02;
constexpr std::size_t FileTypeOffset = 0x04;
constexpr std::size_t MaxTableSizeOffset = 0x05;
constexpr std::size_t RecordCountOffset = 0x06;
constexpr std::size_t FileBlocksOffset = 0x0C;
constexpr std::size_t FirstBlockOffset = 0x0E;
constexpr std::size_t LastBlockOffset = 0x10;
constexpr std::size_t FieldCountOffset = 0x21;
constexpr std::size_t KeyFieldCountOffset = 0x23;
constexpr std::size_t OldChecksumOffset = 0x25;
constexpr std::size_t SortOrderOffset = 0x29;
constexpr std::size_t WriteProtectedOffset = 0x38;
constexpr std::size_t VersionOffset = 0x39;
constexpr std::size_t AutoIncrementOffset = 0x49;
constexpr std::size_t RealHeaderSizeOffset = 0x51;
// The extension starts right where the fixed header ends, hence the same value for
// VersionWordsOffset. Without the extension the field descriptors start here instead.
constexpr std::size_t FixedHeaderSize = 0x58;
constexpr std::size_t VersionWordsOffset = 0x58;
constexpr std::size_t ChecksumOffset = 0x5C;
constexpr std::size_t UpdateTimeOffset = 0x60;
constexpr std::size_t HighFieldIdOffset = 0x64;
constexpr std::size_t FieldNumbersOffsetOffset = 0x66;
constexpr std::size_t CodePageOffset = 0x6A;
constexpr std::size_t ExtendedHeaderSize = 0x78;

// Stored in the old checksum slot to say that the real checksum is at ChecksumOffset.
constexpr std::uint32_t ChecksumMoved = 0xFF00FF00;
// Version30 (3) and Version35 (4) fall below this, Version4 (9) and later above it.
constexpr std::uint8_t FirstExtendedVersion = 0x05;
constexpr std::uint8_t AsciiSortOrder = 0x00;
constexpr std::size_t HeaderGranule = 0x800;
// Bytes a BCD field takes in a record, whatever its descriptor's length byte says.
constexpr std::size_t BcdWidth = 17;
constexpr char SortOrderName[] = "ascii";
constexpr std::uint32_t RunTimePointer = 0x6BE0D4F4;

// Unlike a growing writer, this needs offset to lie inside bytes already; build sizes the vector
// before the first call.
void put8(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint8_t value) {
    bytes[offset] = value;
}

// Low byte first: 0x0800 is stored as 00 08.
void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    put16(bytes, offset, static_cast<std::uint16_t>(value));
    put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

ParadoxBuilder& ParadoxBuilder::version(std::uint8_t version) {
    m_version = version;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::fileType(std::uint8_t fileType) {
    m_fileType = fileType;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::codePage(std::uint16_t codePage) {
    m_codePage = codePage;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::tableName(std::string name) {
    m_tableName = std::move(name);
    return *this;
}

// The order of calls is the order of the descriptors, the names and the field numbers, which start
// at 1.
ParadoxBuilder& ParadoxBuilder::field(std::uint8_t typeCode, std::uint8_t length,
                                      std::string name) {
    m_fields.push_back({typeCode, length, std::move(name)});
    return *this;
}

// Signed, so a test can store a negative count: -1 ends up as FF FF.
ParadoxBuilder& ParadoxBuilder::fieldCount(std::int16_t count) {
    m_fieldCount = count;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::headerSize(std::uint16_t size) {
    m_headerSize = size;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::recordSize(std::uint16_t size) {
    m_recordSize = size;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::passwordChecksum(std::uint32_t checksum) {
    m_passwordChecksum = checksum;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::recordCount(std::uint32_t count) {
    m_recordCount = count;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::keyFieldCount(std::int16_t count) {
    m_keyFieldCount = count;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::autoIncrement(std::int32_t next) {
    m_autoIncrement = next;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::writeProtected(bool on) {
    m_writeProtected = on;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::updateTime(std::uint32_t seconds) {
    m_updateTime = seconds;
    return *this;
}

ParadoxBuilder& ParadoxBuilder::dataBlocks(std::uint16_t count, std::uint8_t blockKiB) {
    m_dataBlocks = count;
    m_blockKiB = blockKiB;
    return *this;
}

bool ParadoxBuilder::hasNames() const {
    // Primary indexes and secondary index trees (.px, .ynn, .ygn) carry no names.
    return m_fileType != 1 && m_fileType != 4 && m_fileType != 7;
}

// Both conditions count: a primary index of version 7 still gets the short header, with its
// checksum in the old slot.
bool ParadoxBuilder::hasExtension() const {
    return m_version >= FirstExtendedVersion && hasNames();
}

std::size_t ParadoxBuilder::descriptorOffset() const {
    return hasExtension() ? ExtendedHeaderSize : FixedHeaderSize;
}

// The descriptors take 2 bytes per field, the pointers 4 plus 4 per named field, and the table
// name a fixed area. For a version 7 table with two fields that is 120 + 4 + 12 + 261 = 397.
std::size_t ParadoxBuilder::namesOffset() const {
    const std::size_t pointers = 4 + (hasNames() ? 4 * m_fields.size() : 0);
    const std::size_t tableNameArea = m_version == Version7 ? 261 : 79;
    return descriptorOffset() + 2 * m_fields.size() + pointers + tableNameArea;
}

// Must count exactly what build writes, because the buffer is sized from it. With the fields
// Company and Amount, 397 grows by 8 + 7 for the names with their NULs, 4 for the field numbers
// and 6 for "ascii" with its NUL, giving 422.
std::size_t ParadoxBuilder::bytesUsed() const {
    std::size_t length = namesOffset();
    if (hasNames()) {
        for (const Field& field : m_fields) length += field.name.size() + 1;
    }
    if (hasExtension())
        length += 2 * m_fields.size() + sizeof(SortOrderName);
    return length;
}

// An override is returned as it is, without rounding. Otherwise the length goes up to a multiple
// of 2048: 422 bytes give 2048, and 2049 would give 4096.
std::size_t ParadoxBuilder::headerLength() const {
    if (m_headerSize)
        return *m_headerSize;
    return std::max<std::size_t>(1, (bytesUsed() + HeaderGranule - 1) / HeaderGranule) *
           HeaderGranule;
}

std::vector<std::uint8_t> ParadoxBuilder::build() const {
    // A header length below the bytes used does not cut them; tests that want a short file cut
    // the result themselves.
    std::vector<std::uint8_t> bytes(std::max(bytesUsed(), headerLength()), 0);
    const auto count = static_cast<std::uint16_t>(m_fields.size());

    std::size_t recordSize = 0;
    for (const Field& field : m_fields)
        recordSize += field.typeCode == Bcd ? BcdWidth : field.length;
    put16(bytes, RecordSizeOffset, m_recordSize.value_or(static_cast<std::uint16_t>(recordSize)));
    put16(bytes, HeaderSizeOffset, static_cast<std::uint16_t>(headerLength()));
    put8(bytes, FileTypeOffset, m_fileType);
    put8(bytes, MaxTableSizeOffset, m_blockKiB);
    put16(bytes, FileBlocksOffset, m_dataBlocks);
    // Blocks are numbered from 1, so three blocks store first 1 and last 3, and an empty table
    // stores 0 for both.
    put16(bytes, FirstBlockOffset, m_dataBlocks > 0 ? 1 : 0);
    put16(bytes, LastBlockOffset, m_dataBlocks);
    put16(bytes, FieldCountOffset, static_cast<std::uint16_t>(m_fieldCount.value_or(count)));
    put8(bytes, SortOrderOffset, AsciiSortOrder);
    put8(bytes, VersionOffset, m_version);
    put32(bytes, RecordCountOffset, m_recordCount);
    put16(bytes, KeyFieldCountOffset, static_cast<std::uint16_t>(m_keyFieldCount));
    put8(bytes, WriteProtectedOffset, m_writeProtected ? 1 : 0);
    put32(bytes, AutoIncrementOffset, static_cast<std::uint32_t>(m_autoIncrement));

    if (hasExtension()) {
        put32(bytes, OldChecksumOffset, ChecksumMoved);
        put32(bytes, ChecksumOffset, m_passwordChecksum);
        // The version is repeated in two words with 0x0100 added: version 0x0C gives 0x010C.
        put16(bytes, VersionWordsOffset, static_cast<std::uint16_t>(0x0100 + m_version));
        put16(bytes, VersionWordsOffset + 2, static_cast<std::uint16_t>(0x0100 + m_version));
        put16(bytes, HighFieldIdOffset, static_cast<std::uint16_t>(count + 1));
        put16(bytes, CodePageOffset, m_codePage);
        put32(bytes, UpdateTimeOffset, m_updateTime);
    } else {
        put32(bytes, OldChecksumOffset, m_passwordChecksum);
    }

    // From here on, at walks through the variable part in file order: descriptors, pointers, table
    // name, field names, field numbers, sort-order name.
    std::size_t at = descriptorOffset();
    for (const Field& field : m_fields) {
        put8(bytes, at++, field.typeCode);
        put8(bytes, at++, field.length);
    }
    // Run-time pointers mean nothing on disk, but real files are full of them.
    const std::size_t pointers = 1 + (hasNames() ? m_fields.size() : 0);
    // One pointer, plus one per field when names are stored, each 4 above the last. The count must
    // agree with the pointer bytes in namesOffset.
    for (std::size_t i = 0; i < pointers; ++i, at += 4)
        put32(bytes, at, RunTimePointer + static_cast<std::uint32_t>(4 * i));
    // at is now the start of the table name area. A long name is cut one byte short of the area's
    // end, so a terminating zero always remains.
    std::copy_n(m_tableName.begin(),
                std::min<std::size_t>(m_tableName.size(), namesOffset() - at - 1),
                bytes.begin() + static_cast<std::ptrdiff_t>(at));
    at = namesOffset();
    if (hasNames()) {
        for (const Field& field : m_fields) {
            std::copy(field.name.begin(), field.name.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at));
            // The extra byte is the NUL, already there because the buffer starts out zeroed.
            at += field.name.size() + 1;
        }
    }
    if (hasExtension()) {
        // Stored relative to the end of the fixed header: field numbers at 412 are recorded as 412
        // - 88 = 324.
        put16(bytes, FieldNumbersOffsetOffset, static_cast<std::uint16_t>(at - FixedHeaderSize));
        for (std::uint16_t number = 1; number <= count; ++number, at += 2) put16(bytes, at, number);
        std::copy_n(SortOrderName, sizeof(SortOrderName),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at));
        at += sizeof(SortOrderName);
        // at has now reached the end of the content, so this equals bytesUsed(), not the padded
        // header length.
        put16(bytes, RealHeaderSizeOffset, static_cast<std::uint16_t>(at));
    }

    // The blocks follow the buffer as built. With a headerSize below the bytes used, they
    // therefore start after those bytes, not at the stored header length.
    bytes.resize(bytes.size() + std::size_t{m_dataBlocks} * m_blockKiB * 1024, 0);
    return bytes;
}

void ParadoxBuilder::writeTo(const std::string& path) const {
    const std::vector<std::uint8_t> bytes = build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing pushes the buffered bytes out before the check, so a failed write is noticed here
    // and not lost in the destructor.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}
