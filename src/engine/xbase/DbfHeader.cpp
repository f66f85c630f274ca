// Reads the column definitions of a dBASE, FoxPro or Visual FoxPro table from its header.
#include "xbase/DbfHeader.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ByteReader.h"
#include "EngineError.h"
#include "HeaderBytes.h"
#include "ReadableText.h"
#include "xbase/Dbase7Properties.h"
#include "xbase/DbfLanguageDriver.h"

// Layouts, all integers little-endian; the version byte (offset 0) picks one:
//   dBASE III/IV/5, FoxPro 2.x, Visual FoxPro: a 32-byte main header (header length at 8,
//     record length at 10, language driver at 29), 32-byte field descriptors from 32, an 0x0D
//     terminator; Visual FoxPro follows it with a 263-byte backlink to its database.
//   dBASE level 7: the same main header, the language driver name at 32, 48-byte descriptors
//     from 68 (name 0-31, type 32, length 33, decimals 34, index flag 37, next autoincrement
//     value 42-45), 0x0D, then field properties up to the header length.
//   dBASE II: a fixed 521-byte header with the record length at 6 and up to 32 descriptors of
//     16 bytes from 8, ended by 0x0D; it keeps no header length and no language driver.
// Checks, in this order: the file holds a main header; the version is known; the header length
// covers the main header and lies within the file; each descriptor lies within the header; each
// name is non-empty. A field count is never stored, so the header length bounds it. Everything
// else (terminator, record length, record count, junk after a name) is read leniently, and what
// does not add up becomes a warning in the table facts.

namespace {

constexpr std::uint64_t VersionOffset = 0;
constexpr std::uint64_t DateOffset = 1;  // year since 1900, month, day
constexpr std::uint64_t RecordCountOffset = 4;
constexpr std::uint64_t HeaderLengthOffset = 8;
constexpr std::uint64_t RecordLengthOffset = 10;
constexpr std::uint64_t EncryptionOffset = 15;  // dBASE IV
constexpr std::uint64_t TableFlagsOffset = 28;
constexpr std::uint64_t LanguageDriverOffset = 29;
constexpr std::uint64_t MainHeaderSize = 32;

// Table flags: a structural index in every family; memo and database only in FoxPro's.
constexpr std::uint8_t StructuralIndexFlag = 0x01;
constexpr std::uint8_t MemoFlag = 0x02;
constexpr std::uint8_t DatabaseFlag = 0x04;

constexpr std::uint64_t BacklinkSize = 263;

constexpr std::uint64_t DriverNameOffset = 32;
constexpr std::uint64_t DriverNameSize = 32;
constexpr std::uint64_t Level7MainHeaderSize = 68;

constexpr std::uint64_t DBase2HeaderSize = 521;
constexpr std::uint64_t DBase2RecordCountOffset = 1;
constexpr std::uint64_t DBase2DateOffset = 3;  // month, day, year since 1900
constexpr std::uint64_t DBase2RecordLengthOffset = 6;
constexpr std::uint64_t DBase2MaxFields = 32;

constexpr std::uint8_t Terminator = 0x0D;

// Visual FoxPro field flags (descriptor byte 18); other writers leave junk there.
constexpr std::uint8_t SystemColumnFlag = 0x01;
constexpr std::uint8_t NullableFlag = 0x02;
constexpr std::uint8_t BinaryFlag = 0x04;
constexpr std::uint8_t AutoIncrementFlags = 0x0C;
// Visual FoxPro autoincrement, within a descriptor: next value (u32) and step (u8).
constexpr std::uint64_t AutoIncrementNextOffset = 19;
constexpr std::uint64_t AutoIncrementStepOffset = 23;
// dBASE IV and level 7 mark a column with a production index tag; level 7 keeps an
// autoincrement column's next value (u32) at 42, not 40: in real tables bytes 40-41 are zero
// and 42 holds the largest id in the data plus one.
constexpr std::uint64_t IndexFlagOffset = 31;
constexpr std::uint64_t Level7IndexFlagOffset = 37;
constexpr std::uint64_t Level7AutoIncrementOffset = 42;
constexpr std::uint8_t IndexedFlag = 0x01;
// Visual FoxPro's hidden _NullFlags column; never a column of its own in any layout.
constexpr std::uint8_t NullFlagsType = '0';

struct DescriptorLayout {
    std::uint64_t first;  // offset of the first descriptor
    std::uint64_t size;
    std::uint64_t nameSize;  // the name starts each descriptor
    std::uint64_t typeOffset;
    std::uint64_t lengthOffset;
    std::uint64_t decimalsOffset;
    std::optional<std::uint64_t> flagsOffset;
};

constexpr DescriptorLayout DBaseDescriptor{.first = MainHeaderSize,
                                           .size = 32,
                                           .nameSize = 11,
                                           .typeOffset = 11,
                                           .lengthOffset = 16,
                                           .decimalsOffset = 17,
                                           .flagsOffset = 18};
constexpr DescriptorLayout Level7Descriptor{.first = Level7MainHeaderSize,
                                            .size = 48,
                                            .nameSize = 32,
                                            .typeOffset = 32,
                                            .lengthOffset = 33,
                                            .decimalsOffset = 34,
                                            .flagsOffset = std::nullopt};
constexpr DescriptorLayout DBase2Descriptor{.first = 8,
                                            .size = 16,
                                            .nameSize = 11,
                                            .typeOffset = 11,
                                            .lengthOffset = 12,
                                            .decimalsOffset = 15,
                                            .flagsOffset = std::nullopt};

enum class DbfLayout { DBase2, DBase, Level7, VisualFoxPro };

// The family decides what a letter with several meanings stands for.
enum class DbfFamily { DBase, FoxPro, VisualFoxPro };

struct RawField {
    std::uint64_t number;  // 1-based position among the descriptors
    std::uint64_t offset;
    std::string_view name;  // into the header bytes
    std::uint8_t type;
    std::uint8_t length;
    std::uint8_t decimals;
    std::uint8_t flags;
};

std::optional<DbfLayout> knownLayout(std::uint8_t version) {
    switch (version) {
        case 0x02:
            return DbfLayout::DBase2;
        case 0x03:
        case 0x43:
        case 0x63:
        case 0x83:
        case 0x8B:
        case 0xCB:
        case 0xF5:
        case 0xFB:
            return DbfLayout::DBase;
        case 0x04:
        case 0x8C:
            return DbfLayout::Level7;
        case 0x30:
        case 0x31:
        case 0x32:
            return DbfLayout::VisualFoxPro;
        default:
            return std::nullopt;
    }
}

const DescriptorLayout& descriptorLayoutOf(DbfLayout layout) {
    return layout == DbfLayout::DBase2   ? DBase2Descriptor
           : layout == DbfLayout::Level7 ? Level7Descriptor
                                         : DBaseDescriptor;
}

DbfFamily familyOf(std::uint8_t version, DbfLayout layout, const DbfOptions& options) {
    if (layout == DbfLayout::VisualFoxPro)
        return DbfFamily::VisualFoxPro;
    // A .fpt or .cdx beside the table makes it FoxPro; so do FoxPro's own version bytes.
    if (options.foxPro || version == 0xF5 || version == 0xFB)
        return DbfFamily::FoxPro;
    return DbfFamily::DBase;
}

// The end of the descriptor area, checking the header length on the way.
std::uint64_t descriptorAreaEnd(ByteReader& reader, std::uint64_t fileSize, DbfLayout layout,
                                const DescriptorLayout& descriptor) {
    if (layout == DbfLayout::DBase2)
        return descriptor.first + DBase2MaxFields * descriptor.size;

    const std::uint64_t headerLength = reader.u16(HeaderLengthOffset);
    const std::uint64_t mainHeader =
        layout == DbfLayout::Level7 ? Level7MainHeaderSize : MainHeaderSize;
    if (headerLength < mainHeader) {
        throw EngineError(headerShorterThanFixedFault(headerLength, mainHeader));
    }
    if (headerLength > fileSize) {
        throw EngineError(headerPastEndFault(headerLength, fileSize));
    }
    if (headerLength > reader.size()) {
        throw EngineError("The table's header says it is " + groupedNumber(headerLength) +
                          " bytes long, but only " + groupedNumber(reader.size()) +
                          " bytes of it could be read");
    }

    for (std::uint64_t slot = descriptor.first; slot < headerLength; slot += descriptor.size) {
        if (reader.u8(slot) == Terminator)
            return slot;
    }
    // No terminator: the descriptors end at the header length, before a Visual FoxPro backlink.
    // A dBASE version byte over Visual FoxPro content shows its backlink only by the length.
    const std::uint64_t slots = headerLength - MainHeaderSize;
    const bool backlink = layout == DbfLayout::VisualFoxPro ||
                          (layout == DbfLayout::DBase && slots >= BacklinkSize + 1 &&
                           slots % descriptor.size == (BacklinkSize + 1) % descriptor.size);
    if (backlink)
        return std::max(descriptor.first, headerLength - std::min(headerLength, BacklinkSize));
    return headerLength;
}

std::vector<RawField> readDescriptors(ByteReader& reader, std::uint64_t areaEnd, DbfLayout layout,
                                      const DescriptorLayout& descriptor) {
    std::vector<RawField> fields;
    fields.reserve((areaEnd - std::min(areaEnd, descriptor.first)) / descriptor.size);
    std::uint64_t offset = descriptor.first;
    for (; offset + descriptor.size <= areaEnd; offset += descriptor.size) {
        // dBASE II has no header length: its list ends only at 0x0D or after 32 descriptors.
        if (layout == DbfLayout::DBase2 && reader.u8(offset) == Terminator)
            return fields;
        RawField field;
        field.number = fields.size() + 1;
        field.offset = offset;
        field.name = reader.cStringView(offset, descriptor.nameSize);
        field.type = reader.u8(offset + descriptor.typeOffset);
        field.length = reader.u8(offset + descriptor.lengthOffset);
        field.decimals = reader.u8(offset + descriptor.decimalsOffset);
        field.flags = descriptor.flagsOffset ? reader.u8(offset + *descriptor.flagsOffset) : 0;
        fields.push_back(field);
    }
    // A slot too short for a descriptor is padding, unless it holds a name and a type letter:
    // then a descriptor was cut off by the header length.
    if (offset < areaEnd && areaEnd - offset > descriptor.typeOffset && reader.u8(offset) != 0) {
        throw EngineError("The description of field " + std::to_string(fields.size() + 1) +
                          " (from byte " + groupedNumber(offset) +
                          ") runs past the end of the header's field descriptions (byte " +
                          groupedNumber(areaEnd) + ")");
    }
    return fields;
}

void trimTrailingBlanks(std::string_view& text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
}

// FoxPro and Clipper keep widths above 255 in the decimal byte, as its high byte.
bool characterWidthsUseDecimalByte(const std::vector<RawField>& fields,
                                   std::uint64_t recordLength) {
    std::uint64_t plain = 1;  // the deletion flag
    std::uint64_t wide = 1;
    for (const RawField& field : fields) {
        plain += field.length;
        wide += field.length;
        if (field.type == 'C')
            wide += std::uint64_t{field.decimals} << 8;
    }
    return plain != recordLength && wide == recordLength;
}

TFieldDef kindOf(const RawField& field, DbfFamily family, bool wideCharacters) {
    const bool visualFoxPro = family == DbfFamily::VisualFoxPro;
    switch (field.type) {
        case 'C': {
            const std::uint16_t width =
                wideCharacters ? static_cast<std::uint16_t>(field.length | field.decimals << 8)
                               : field.length;
            return {{}, ftString, width, 0};
        }
        case 'N':
            return {{}, ftBCD, field.decimals, field.length};
        case 'F':
        case 'O':
            return {{}, ftFloat, 0, 0};
        case 'D':
            return {{}, ftDate, 0, 0};
        case 'L':
            return {{}, ftBoolean, 0, 0};
        case 'M':
            return {{}, ftMemo, 0, 0};
        case 'G':
            return {{}, ftDBaseOle, 0, 0};
        // dBASE 5/7 keep a binary memo under B; Visual FoxPro a double.
        case 'B':
            return {{}, visualFoxPro ? ftFloat : ftBlob, 0, 0};
        case 'P':
            return {{}, ftGraphic, 0, 0};
        case 'I': {
            const bool autoIncrement =
                visualFoxPro && (field.flags & AutoIncrementFlags) == AutoIncrementFlags;
            return {{}, autoIncrement ? ftAutoInc : ftInteger, 0, 0};
        }
        case '+':
            return {{}, ftAutoInc, 0, 0};
        case '@':
        case 'T':
            return {{}, ftDateTime, 0, 0};
        case 'Y':
            return {{}, ftCurrency, 0, 0};
        case 'V':
            return {{}, ftString, field.length, 0};
        case 'Q':
            return {{}, ftVarBytes, field.length, 0};
        case 'W':
            return {{}, ftBlob, 0, 0};
        default:
            return {{}, ftUnknown, 0, 0};
    }
}

// The code pages the table names, in the order they count: a .cpg file, a level 7 driver
// name, byte 29.
// The layout of a table whose version byte no writer we know uses (an xBase compiler's own
// memo format, a Windows runtime's ANSI table): the first of the common layouts under which the
// descriptors end with their terminator, their names are there, the record length is what the
// columns take and the header length what the descriptors need. Other readers read such
// tables; one that adds up under none is refused.
std::optional<DbfLayout> layoutThatAddsUp(std::span<const std::uint8_t> head,
                                          std::uint64_t fileSize) {
    for (const DbfLayout layout : {DbfLayout::DBase, DbfLayout::VisualFoxPro, DbfLayout::Level7}) {
        ByteReader reader(head);
        const DescriptorLayout& descriptor = descriptorLayoutOf(layout);
        std::uint64_t areaEnd = 0;
        std::vector<RawField> fields;
        try {
            areaEnd = descriptorAreaEnd(reader, fileSize, layout, descriptor);
            fields = readDescriptors(reader, areaEnd, layout, descriptor);
        } catch (const EngineError&) {
            continue;
        }
        const std::uint64_t headerLength = reader.u16(HeaderLengthOffset);
        if (!reader.ok() || fields.empty() || areaEnd >= headerLength ||
            reader.u8(areaEnd) != Terminator)
            continue;
        std::uint64_t columnBytes = 1;  // the deletion flag
        bool named = true;
        for (RawField& field : fields) {
            trimTrailingBlanks(field.name);
            named = named && !field.name.empty();
            columnBytes += field.length;
        }
        const std::uint64_t extra = headerLength - (areaEnd + 1);
        const bool headerFits =
            layout == DbfLayout::Level7 ||
            (layout == DbfLayout::VisualFoxPro ? extra == BacklinkSize : extra == 0 || extra == 1);
        if (named && headerFits && columnBytes == reader.u16(RecordLengthOffset) && reader.ok())
            return layout;
    }
    return std::nullopt;
}

std::vector<CodePageMark> codePageMarks(const ByteReader& reader, DbfLayout layout,
                                        const DbfOptions& options) {
    std::vector<CodePageMark> marks{{options.cpgCodePage, CodePageSource::Cpg}};
    if (layout == DbfLayout::DBase2)
        return marks;
    if (layout == DbfLayout::Level7) {
        std::string_view driverName = reader.cStringView(DriverNameOffset, DriverNameSize);
        trimTrailingBlanks(driverName);
        marks.push_back({codePageOfDriverName(driverName), CodePageSource::DriverName});
    }
    marks.push_back({codePageOfLanguageDriver(reader.u8(LanguageDriverOffset)),
                     CodePageSource::LanguageDriver});
    return marks;
}

std::string versionName(std::uint8_t version, DbfFamily family) {
    switch (version) {
        case 0x02:
            return "dBASE II";
        case 0x03:
            return family == DbfFamily::FoxPro ? "FoxPro 2.x" : "dBASE III";
        case 0x83:
            return family == DbfFamily::FoxPro ? "FoxBASE+ with memo" : "dBASE III with memo";
        case 0x43:
            return "dBASE IV SQL table";
        case 0x63:
            return "dBASE IV SQL system file";
        case 0x8B:
            return "dBASE IV with memo";
        case 0xCB:
            return "dBASE IV SQL table with memo";
        case 0x04:
            return "dBASE level 7";
        case 0x8C:
            return "dBASE level 7 with memo";
        case 0xF5:
            return "FoxPro 2.x with memo";
        case 0xFB:
            return "FoxBASE";
        case 0x30:
            return "Visual FoxPro";
        case 0x31:
            return "Visual FoxPro with autoincrement";
        case 0x32:
            return "Visual FoxPro with varchar and varbinary";
        default:
            return "unknown (version byte " + hexByte(version) + ")";
    }
}

std::string familyName(DbfLayout layout, DbfFamily family) {
    if (layout == DbfLayout::DBase2)
        return "dBASE II";
    switch (family) {
        case DbfFamily::FoxPro:
            return "FoxPro";
        case DbfFamily::VisualFoxPro:
            return "Visual FoxPro";
        case DbfFamily::DBase:
            break;
    }
    return "dBASE";
}

std::string nativeTypeName(std::uint8_t type, DbfFamily family) {
    const bool visualFoxPro = family == DbfFamily::VisualFoxPro;
    switch (type) {
        case 'C':
            return "Character";
        case 'N':
            return "Numeric";
        case 'F':
            return "Float";
        case 'D':
            return "Date";
        case 'L':
            return "Logical";
        case 'M':
            return "Memo";
        case 'G':
            return "General (OLE)";
        case 'B':
            return visualFoxPro ? "Double" : "Binary";
        case 'P':
            return "Picture";
        case 'I':
            return visualFoxPro ? "Integer" : "Long";
        case '+':
            return "Autoincrement";
        case 'O':
            return "Double";
        case '@':
            return "Timestamp";
        case 'T':
            return "DateTime";
        case 'Y':
            return "Currency";
        case 'V':
            return "Varchar";
        case 'Q':
            return "Varbinary";
        case 'W':
            return "Blob";
        case NullFlagsType:
            return "Null flags";
        default:
            return "unknown";
    }
}

// "YYYY-MM-DD" when the stored year, month and day make a real date. The year counts from
// 1900, but many writers since 2000 keep only its last two digits: below 80 it is 20xx.
std::optional<std::string> storedDate(unsigned year, unsigned month, unsigned day) {
    constexpr unsigned TwoDigitPivot = 80;
    return isoDate((year < TwoDigitPivot ? 2000 : 1900) + static_cast<int>(year), month, day);
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// A type letter as a message shows it: the letter when printable, else its byte value.
std::string typeLetterText(std::uint8_t type) {
    if (type > ' ' && type < 0x7F)
        return std::string("'") + static_cast<char>(type) + "'";
    return hexByte(type);
}

bool isKnownType(std::uint8_t type) {
    return std::string_view("CNFDLMGBPI+O@TYVQW0").find(static_cast<char>(type)) !=
               std::string_view::npos &&
           type != 0;
}

void readTableFacts(const ByteReader& reader, std::uint8_t version, DbfLayout layout,
                    DbfFamily family, std::uint64_t fileSize, TableFacts& facts) {
    facts.format = TableFormat::Xbase;
    facts.family = familyName(layout, family);
    facts.version = versionName(version, family);
    facts.versionCode = version;
    facts.fileSize = fileSize;
    if (layout == DbfLayout::DBase2) {
        facts.headerLength = DBase2HeaderSize;
        facts.recordLength = reader.u16(DBase2RecordLengthOffset);
        facts.recordCount = reader.u16(DBase2RecordCountOffset);
        facts.lastUpdate = storedDate(reader.u8(DBase2DateOffset + 2), reader.u8(DBase2DateOffset),
                                      reader.u8(DBase2DateOffset + 1));
        return;
    }
    facts.headerLength = reader.u16(HeaderLengthOffset);
    facts.recordLength = reader.u16(RecordLengthOffset);
    facts.recordCount = reader.u32(RecordCountOffset);
    facts.lastUpdate =
        storedDate(reader.u8(DateOffset), reader.u8(DateOffset + 1), reader.u8(DateOffset + 2));
    const bool foxPro = family != DbfFamily::DBase;
    facts.encrypted = !foxPro && reader.u8(EncryptionOffset) != 0;
    const std::uint8_t flags = reader.u8(TableFlagsOffset);
    XbaseFacts& xbase = facts.xbase.emplace();
    xbase.foxPro = foxPro;
    xbase.structuralIndex = (flags & StructuralIndexFlag) != 0;
    xbase.memo = foxPro && (flags & MemoFlag) != 0;
    xbase.databaseContainer = foxPro && (flags & DatabaseFlag) != 0;
}

// Record and header lengths against what the descriptors say, and the file size against both.
void checkLengths(const ByteReader& reader, DbfLayout layout, std::uint64_t areaEnd,
                  std::uint64_t columnBytes, const std::vector<RawField>& rawFields,
                  TableFacts& facts) {
    const bool dBase2 = layout == DbfLayout::DBase2;
    const bool terminated =
        dBase2 ? rawFields.size() < DBase2MaxFields ||
                     reader.u8(DBase2Descriptor.first + DBase2MaxFields * DBase2Descriptor.size) ==
                         Terminator
               : areaEnd < facts.headerLength && reader.u8(areaEnd) == Terminator;
    if (!terminated)
        facts.warn(WarningCode::NoTerminator,
                   "no 0x0D ends the field descriptors; they are read up to the header length");
    if (columnBytes != facts.recordLength)
        facts.warn(WarningCode::RecordLengthMismatch,
                   "record length " + std::to_string(facts.recordLength) + " differs from the " +
                       std::to_string(columnBytes) +
                       " bytes the columns take with the deletion flag");

    // After the terminator: nothing, one pad byte, or a Visual FoxPro backlink. Level 7 keeps
    // field properties of any size there.
    if (terminated && !dBase2 && layout != DbfLayout::Level7) {
        const std::uint64_t needed = areaEnd + 1;
        const std::uint64_t extra = facts.headerLength - needed;
        if (layout == DbfLayout::VisualFoxPro || extra == BacklinkSize) {
            facts.xbase->storedBacklink = reader.cString(needed, std::min(extra, BacklinkSize));
            facts.xbase->backlink = readableText(facts.xbase->storedBacklink);
        }
        if (extra != 0 && extra != 1 && extra != BacklinkSize)
            facts.warn(WarningCode::HeaderLengthMismatch,
                       "header length " + std::to_string(facts.headerLength) +
                           " differs from the " + std::to_string(needed) + " bytes the " +
                           std::to_string(rawFields.size()) + " field descriptors need" +
                           (layout == DbfLayout::VisualFoxPro ? " with the backlink" : ""));
    }

    // One end-of-file mark may follow the records.
    checkFileSize(facts, facts.recordCount, facts.recordLength, "records", 1);
}

ColumnFacts columnFacts(const ByteReader& reader, const RawField& field, DbfLayout layout,
                        DbfFamily family, const TFieldDef& def) {
    ColumnFacts column;
    column.number = static_cast<std::uint32_t>(field.number);
    column.kind = def.DataType;
    column.size = def.Size;
    column.precision = def.Precision;
    column.nativeType = field.type;
    column.nativeTypeName = nativeTypeName(field.type, family);
    column.length = field.length;
    column.decimals = field.decimals;
    if (family == DbfFamily::VisualFoxPro) {
        column.nullable = (field.flags & NullableFlag) != 0;
        column.binary = (field.flags & BinaryFlag) != 0;
        column.system = (field.flags & SystemColumnFlag) != 0;
        if (def.DataType == ftAutoInc)
            column.autoIncrement =
                AutoIncrementFacts{reader.u32(field.offset + AutoIncrementNextOffset),
                                   reader.u8(field.offset + AutoIncrementStepOffset)};
    } else if (layout == DbfLayout::Level7) {
        column.indexed = reader.u8(field.offset + Level7IndexFlagOffset) == IndexedFlag;
        if (field.type == '+')
            column.autoIncrement =
                AutoIncrementFacts{reader.u32(field.offset + Level7AutoIncrementOffset), 1};
    } else if (layout == DbfLayout::DBase) {
        column.indexed = reader.u8(field.offset + IndexFlagOffset) == IndexedFlag;
    }
    column.system = column.system || field.type == NullFlagsType;
    return column;
}

}  // namespace

std::uint64_t dbfHeaderLength(std::span<const std::uint8_t> first) {
    const ByteReader reader(first);
    // dBASE II keeps no header length: its header has one fixed size.
    if (reader.contains(VersionOffset, 1) && reader.u8(VersionOffset) == 0x02)
        return DBase2HeaderSize;
    const std::uint64_t length = reader.u16(HeaderLengthOffset);
    return reader.ok() ? length : 0;  // too short to say: no more than was read
}

std::vector<TFieldDef> readDbfHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                     const DbfOptions& options, TableFacts* facts) {
    const std::span<const std::uint8_t> headerBytes =
        head.first(std::min<std::uint64_t>(head.size(), MaxHeaderBytes));
    ByteReader reader(headerBytes);
    const std::uint64_t available = std::min(reader.size(), fileSize);
    if (available < MainHeaderSize) {
        throw EngineError("The file holds only " + groupedNumber(available) +
                          " bytes, too few for a dBASE table's header of " +
                          std::to_string(MainHeaderSize) + " bytes");
    }
    const std::uint8_t version = reader.u8(VersionOffset);
    const std::optional<DbfLayout> known = knownLayout(version);
    const std::optional<DbfLayout> guessed =
        known ? known : layoutThatAddsUp(headerBytes, fileSize);
    if (!guessed)
        throw EngineError("Unknown dBASE version byte " + hexByte(version) +
                          ", and the header does not add up as any known layout");
    const DbfLayout layout = *guessed;
    if (layout == DbfLayout::DBase2 && available < DBase2HeaderSize) {
        throw EngineError("The file holds only " + groupedNumber(available) +
                          " bytes, too few for a dBASE II table's header of " +
                          std::to_string(DBase2HeaderSize) + " bytes");
    }
    const DescriptorLayout& descriptor = descriptorLayoutOf(layout);

    const std::uint64_t areaEnd = descriptorAreaEnd(reader, fileSize, layout, descriptor);
    std::vector<RawField> rawFields = readDescriptors(reader, areaEnd, layout, descriptor);
    requireReadsInside(reader, "field descriptors");
    std::vector<std::string_view> names;
    names.reserve(rawFields.size());
    for (RawField& field : rawFields) {
        trimTrailingBlanks(field.name);
        if (field.name.empty()) {
            throw EngineError("Field " + std::to_string(field.number) +
                              " has no name (its description starts at byte " +
                              groupedNumber(field.offset) + "): the header is damaged");
        }
        names.push_back(field.name);
    }

    const DbfFamily family = familyOf(version, layout, options);
    const std::uint64_t recordLength =
        reader.u16(layout == DbfLayout::DBase2 ? DBase2RecordLengthOffset : RecordLengthOffset);
    const bool wideCharacters = characterWidthsUseDecimalByte(rawFields, recordLength);

    TableFacts ignored;
    TableFacts& out = facts ? *facts : ignored;
    out = {};
    readTableFacts(reader, version, layout, family, fileSize, out);
    if (!known)
        out.warn(WarningCode::UnknownVersion,
                 "unknown version byte " + hexByte(version) + ": read as a " +
                     (layout == DbfLayout::Level7         ? "dBASE level 7"
                      : layout == DbfLayout::VisualFoxPro ? "Visual FoxPro"
                                                          : "dBASE III") +
                     " table, whose layout its header fits");
    out.codePage = chooseCodePage(options.encoding, codePageMarks(reader, layout, options), names);
    const NameDecoder decoder(out.codePage);

    std::vector<TFieldDef> fields;
    fields.reserve(rawFields.size());
    out.columns.reserve(rawFields.size());
    std::uint64_t columnBytes = 1;  // the deletion flag
    for (const RawField& field : rawFields) {
        TFieldDef def = kindOf(field, family, wideCharacters);
        const bool widthKind =
            def.DataType == ftString || def.DataType == ftBytes || def.DataType == ftVarBytes;
        if (widthKind && def.Size == 0)
            def = {{}, ftUnknown, 0, 0};
        columnBytes += field.length;
        if (wideCharacters && field.type == 'C')
            columnBytes += std::uint64_t{field.decimals} << 8;

        bool clean = true;
        def.Name = decoder.toUtf8(field.name, &clean);
        ColumnFacts column = columnFacts(reader, field, layout, family, def);
        column.name = def.Name;
        // Spelt out only for a warning: nearly every column has none.
        const auto where = [&] {
            return "column " + std::to_string(field.number) + " " + quoted(def.Name);
        };
        if (!clean)
            out.warn(WarningCode::InvalidNameBytes,
                     where() + ": its name holds bytes that are not valid in " + out.codePage.name);
        if (!isKnownType(field.type))
            out.warn(WarningCode::UnknownType,
                     where() + " has the unknown type letter " + typeLetterText(field.type));
        if (!column.system)
            fields.push_back(std::move(def));
        out.columns.push_back(std::move(column));
    }
    checkLengths(reader, layout, areaEnd, columnBytes, rawFields, out);
    requireReadsInside(reader, "column details");
    if (layout == DbfLayout::Level7)
        addDbase7Properties(reader, areaEnd, out);
    return fields;
}
