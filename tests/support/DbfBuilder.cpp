// Writes a dBASE, FoxPro, Visual FoxPro, dBASE level 7 or dBASE II table field by field, for
// tests, fuzz seeds and sample tables.
#include "DbfBuilder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {

// The version byte sits at offset 0 in all three layouts. The other offsets of this group serve
// the 32-byte descriptor layout and level 7, but not dBASE II.
constexpr std::size_t VersionOffset = 0;
constexpr std::size_t DateOffset = 1;
constexpr std::size_t RecordCountOffset = 4;
constexpr std::size_t HeaderLengthOffset = 8;
constexpr std::size_t RecordLengthOffset = 10;
constexpr std::size_t TableFlagsOffset = 28;
constexpr std::size_t LanguageDriverOffset = 29;
constexpr std::size_t MainHeaderSize = 32;

// Offsets from here to the flags count from the start of a descriptor, not of the file.
constexpr std::size_t DescriptorSize = 32;
constexpr std::size_t NameSize = 11;
constexpr std::size_t TypeOffset = 11;
constexpr std::size_t DisplacementOffset = 12;
constexpr std::size_t LengthOffset = 16;
constexpr std::size_t DecimalsOffset = 17;
constexpr std::size_t FlagsOffset = 18;

// Visual FoxPro reserves this area after the terminator for the path of the database that owns the
// table.
constexpr std::size_t BacklinkSize = 263;

constexpr std::size_t DriverNameOffset = 32;
constexpr std::size_t DriverNameSize = 32;
// The common 32 bytes, the 32-byte driver name and 4 more that stay zero. The first descriptor
// follows.
constexpr std::size_t Level7MainHeaderSize = 68;
constexpr std::size_t Level7DescriptorSize = 48;
constexpr std::size_t Level7NameSize = 32;
constexpr std::size_t Level7TypeOffset = 32;
constexpr std::size_t Level7LengthOffset = 33;
constexpr std::size_t Level7DecimalsOffset = 34;

// Fixed whatever the number of fields: 8 bytes, 32 descriptors of 16 bytes and one byte for the
// terminator, 8 + 512 + 1.
constexpr std::size_t DBase2HeaderSize = 521;
constexpr std::size_t DBase2RecordCountOffset = 1;
constexpr std::size_t DBase2DateOffset = 3;
constexpr std::size_t DBase2RecordLengthOffset = 6;
constexpr std::size_t DBase2DescriptorsOffset = 8;
constexpr std::size_t DBase2DescriptorSize = 16;
constexpr std::size_t DBase2TypeOffset = 11;
constexpr std::size_t DBase2LengthOffset = 12;
constexpr std::size_t DBase2DecimalsOffset = 15;
constexpr std::size_t DBase2MaxFields = 32;

constexpr std::uint8_t Terminator = 0x0D;
constexpr std::uint8_t EndOfFile = 0x1A;
constexpr char LiveRecord = ' ';

// Low byte first, whatever the host's byte order: 0x0161 is stored as 61 01. The buffer must
// already reach past the offset, since indexing does not grow it.
void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Cuts text longer than `size` and writes no NUL. Shorter text ends in zeros only because `build`
// starts from a zeroed buffer, and a name that fills its space has no terminator.
void putText(std::vector<std::uint8_t>& bytes, std::size_t offset, std::string_view text,
             std::size_t size) {
    std::copy_n(text.begin(), std::min(text.size(), size), bytes.begin() + offset);
}

}  // namespace

DbfBuilder& DbfBuilder::version(std::uint8_t version) {
    m_version = version;
    return *this;
}

DbfBuilder& DbfBuilder::languageDriver(std::uint8_t id) {
    m_languageDriver = id;
    return *this;
}

DbfBuilder& DbfBuilder::driverName(std::string name) {
    m_driverName = std::move(name);
    return *this;
}

// The order of calls is the order of the descriptors and of the values inside a record.
DbfBuilder& DbfBuilder::field(std::string name, char type, std::uint8_t length,
                              std::uint8_t decimals, std::uint8_t flags) {
    m_fields.push_back({std::move(name), type, length, decimals, flags, {}});
    return *this;
}

DbfBuilder& DbfBuilder::terminator(bool present) {
    m_terminator = present;
    return *this;
}

DbfBuilder& DbfBuilder::backlink(bool present) {
    m_backlink = present;
    return *this;
}

// Extra header bytes placed after the terminator and the backlink. They count towards the computed
// header length.
DbfBuilder& DbfBuilder::headerTail(std::vector<std::uint8_t> bytes) {
    m_headerTail = std::move(bytes);
    return *this;
}

// Replaces only the number stored in the header. The bytes actually written keep their real size,
// so a test can make the two disagree.
DbfBuilder& DbfBuilder::headerLength(std::uint16_t length) {
    m_headerLength = length;
    return *this;
}

// Unlike the header length, this also changes the data: `build` cuts or pads every record to the
// length given here.
DbfBuilder& DbfBuilder::recordLength(std::uint16_t length) {
    m_recordLength = length;
    return *this;
}

// Changes the stored count only. The records written are still those given to `addRecord`.
DbfBuilder& DbfBuilder::recordCount(std::uint32_t count) {
    m_recordCount = count;
    return *this;
}

DbfBuilder& DbfBuilder::tableFlags(std::uint8_t flags) {
    m_tableFlags = flags;
    return *this;
}

DbfBuilder& DbfBuilder::lastUpdate(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
    m_year = year;
    m_month = month;
    m_day = day;
    return *this;
}

DbfBuilder& DbfBuilder::database(std::string name) {
    m_database = std::move(name);
    return *this;
}

// Applies to the field added last, with `offset` counted from the start of its descriptor. The
// limit depends on the version set so far, so `version` has to come first: offset 40 fits a
// 48-byte level 7 descriptor but is refused for a 32-byte one.
DbfBuilder& DbfBuilder::descriptorBytes(std::size_t offset, std::vector<std::uint8_t> bytes) {
    if (m_fields.empty() || offset + bytes.size() > descriptorSize())
        throw std::logic_error("descriptorBytes needs a field and must stay inside its descriptor");
    m_fields.back().extra.emplace_back(offset, std::move(bytes));
    return *this;
}

DbfBuilder& DbfBuilder::trailer(std::vector<std::uint8_t> bytes) {
    m_trailer = std::move(bytes);
    return *this;
}

// Takes the values of one record joined in field order, without the deletion flag, which `build`
// puts in front.
DbfBuilder& DbfBuilder::addRecord(std::string_view values) {
    m_records.emplace_back(values);
    return *this;
}

DbfBuilder::Layout DbfBuilder::layout() const {
    if (m_version == DBase2)
        return Layout::DBase2;
    if (m_version == Level7 || m_version == Level7Memo)
        return Layout::Level7;
    return Layout::DBase;
}

// An explicit `backlink` call wins over the default taken from the version range. Level 7 and
// dBASE II never get one, even when asked.
bool DbfBuilder::hasBacklink() const {
    const bool visualFoxPro = m_version >= VisualFoxPro && m_version <= VisualFoxProVarchar;
    return layout() == Layout::DBase && m_backlink.value_or(visualFoxPro);
}

std::size_t DbfBuilder::descriptorSize() const {
    switch (layout()) {
        case Layout::DBase2:
            return DBase2DescriptorSize;
        case Layout::Level7:
            return Level7DescriptorSize;
        case Layout::DBase:
            break;
    }
    return DescriptorSize;
}

// An index equal to the number of fields is valid and gives the place just after the last
// descriptor, where the terminator goes. With two 32-byte descriptors that is 32 + 64 = 96.
std::size_t DbfBuilder::descriptorOffset(std::size_t index) const {
    switch (layout()) {
        case Layout::DBase2:
            return DBase2DescriptorsOffset + index * DBase2DescriptorSize;
        case Layout::Level7:
            return Level7MainHeaderSize + index * Level7DescriptorSize;
        case Layout::DBase:
            break;
    }
    return MainHeaderSize + index * DescriptorSize;
}

// Must add up exactly the parts that `writeHeader` writes, because `build` sizes the buffer from
// it. Two fields and a terminator give 97 bytes, and a backlink makes it 360.
std::size_t DbfBuilder::headerBytes() const {
    if (layout() == Layout::DBase2)
        return DBase2HeaderSize;
    return descriptorOffset(m_fields.size()) + (m_terminator ? 1 : 0) +
           (hasBacklink() ? BacklinkSize : 0) + m_headerTail.size();
}

std::uint16_t DbfBuilder::storedRecordLength() const {
    if (m_recordLength)
        return *m_recordLength;
    std::size_t length = 1;  // the deletion flag
    for (const Field& field : m_fields) length += field.length;
    return static_cast<std::uint16_t>(length);
}

void DbfBuilder::writeDBase2Header(std::vector<std::uint8_t>& bytes) const {
    // Checked before any descriptor is written, since the buffer has a fixed size. With 32 fields
    // the descriptors end at 520, and the terminator takes the last byte.
    if (m_fields.size() > DBase2MaxFields)
        throw std::logic_error("a dBASE II header holds at most 32 fields");
    // The count has only 16 bits here, so higher bits are dropped: 70000 is stored as 4464.
    put16(bytes, DBase2RecordCountOffset,
          static_cast<std::uint16_t>(m_recordCount.value_or(m_records.size())));
    // Month, day, year in this layout, while the other header puts the year first. The year keeps
    // its last two digits, so 124 is stored as 24.
    bytes[DBase2DateOffset] = m_month;
    bytes[DBase2DateOffset + 1] = m_day;
    bytes[DBase2DateOffset + 2] = m_year % 100;
    put16(bytes, DBase2RecordLengthOffset, storedRecordLength());
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields[i];
        const std::size_t at = descriptorOffset(i);
        putText(bytes, at, field.name, NameSize);
        bytes[at + DBase2TypeOffset] = static_cast<std::uint8_t>(field.type);
        bytes[at + DBase2LengthOffset] = field.length;
        bytes[at + DBase2DecimalsOffset] = field.decimals;
    }
    if (m_terminator)
        bytes[descriptorOffset(m_fields.size())] = Terminator;
}

void DbfBuilder::writeHeader(std::vector<std::uint8_t>& bytes) const {
    bytes[DateOffset] = m_year;
    bytes[DateOffset + 1] = m_month;
    bytes[DateOffset + 2] = m_day;
    bytes[TableFlagsOffset] = m_tableFlags;
    put32(bytes, RecordCountOffset,
          m_recordCount.value_or(static_cast<std::uint32_t>(m_records.size())));
    put16(bytes, HeaderLengthOffset,
          m_headerLength.value_or(static_cast<std::uint16_t>(headerBytes())));
    put16(bytes, RecordLengthOffset, storedRecordLength());
    bytes[LanguageDriverOffset] = m_languageDriver;

    const bool level7 = layout() == Layout::Level7;
    if (level7)
        putText(bytes, DriverNameOffset, m_driverName, DriverNameSize);
    // Byte 0 of a record is the deletion flag, so the first field starts at 1. Fields of 10 and 5
    // bytes get displacements 1 and 11.
    std::uint32_t displacement = 1;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields[i];
        const std::size_t at = descriptorOffset(i);
        if (level7) {
            putText(bytes, at, field.name, Level7NameSize);
            bytes[at + Level7TypeOffset] = static_cast<std::uint8_t>(field.type);
            bytes[at + Level7LengthOffset] = field.length;
            bytes[at + Level7DecimalsOffset] = field.decimals;
        } else {
            putText(bytes, at, field.name, NameSize);
            bytes[at + TypeOffset] = static_cast<std::uint8_t>(field.type);
            put32(bytes, at + DisplacementOffset, displacement);
            bytes[at + LengthOffset] = field.length;
            bytes[at + DecimalsOffset] = field.decimals;
            bytes[at + FlagsOffset] = field.flags;
        }
        // Copied after the regular values so that a test can overwrite any of them.
        // `descriptorBytes` has already checked that the bytes stay inside the descriptor.
        for (const auto& [offset, extra] : field.extra)
            std::copy(extra.begin(), extra.end(), bytes.begin() + at + offset);
        displacement += field.length;
    }
    // `at` moves past each part that is present, so the tail lands directly after the last one. A
    // part added here must be added to `headerBytes` as well, or the copy runs past the buffer.
    std::size_t at = descriptorOffset(m_fields.size());
    if (m_terminator)
        bytes[at++] = Terminator;
    if (hasBacklink()) {
        putText(bytes, at, m_database, BacklinkSize);  // NUL-filled for a free table
        at += BacklinkSize;
    }
    std::copy(m_headerTail.begin(), m_headerTail.end(), bytes.begin() + at);
}

std::vector<std::uint8_t> DbfBuilder::build() const {
    // Zeroed from the start, so reserved bytes and the unused ends of names need no writing.
    std::vector<std::uint8_t> bytes(headerBytes(), 0);
    bytes[VersionOffset] = m_version;
    if (layout() == Layout::DBase2)
        writeDBase2Header(bytes);
    else
        writeHeader(bytes);

    // The flag is written separately, so it is taken off the length. The lower bound of 1 keeps a
    // record length of 0 from wrapping round to a huge unsigned value.
    const std::size_t valuesLength = std::max<std::size_t>(storedRecordLength(), 1) - 1;
    for (const std::string& record : m_records) {
        bytes.push_back(LiveRecord);
        std::string values = record;
        // Pads and cuts in one step: with 15 bytes for values, "ABC" gains 12 spaces and a text of
        // 20 characters loses its last 5.
        values.resize(valuesLength, ' ');
        bytes.insert(bytes.end(), values.begin(), values.end());
    }
    // Written even when there are no records. Trailer bytes come after this mark.
    bytes.push_back(EndOfFile);
    bytes.insert(bytes.end(), m_trailer.begin(), m_trailer.end());
    return bytes;
}

void DbfBuilder::writeTo(const std::string& path) const {
    // Built before the file is opened, so an exception from `build` does not truncate a file
    // already at that path.
    const std::vector<std::uint8_t> bytes = build();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the stream state tested next. A
    // failed open is caught by the same test.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}
