// Reads the column definitions of a dBASE, FoxPro or Visual FoxPro table from its header.
#include "DbfHeader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>

#include "ByteReader.h"
#include "DbfLanguageDriver.h"
#include "EngineError.h"

// Layouts, all integers little-endian; the version byte (offset 0) picks one:
//   dBASE III/IV/5, FoxPro 2.x, Visual FoxPro: a 32-byte main header (header length at 8,
//     record length at 10, language driver at 29), 32-byte field descriptors from 32, an 0x0D
//     terminator; Visual FoxPro follows it with a 263-byte backlink to its database.
//   dBASE level 7: the same main header, the language driver name at 32, 48-byte descriptors
//     from 68, 0x0D, then field properties up to the header length.
//   dBASE II: a fixed 521-byte header with the record length at 6 and up to 32 descriptors of
//     16 bytes from 8, ended by 0x0D; it keeps no header length and no language driver.
// Checks, in this order: the file holds a main header; the version is known; the header length
// covers the main header and lies within the file; each descriptor lies within the header; each
// name is non-empty. A field count is never stored, so the header length bounds it. Everything
// else (terminator, record length, record count, junk after a name) is read leniently.

namespace {

// Only the first 64 KiB can hold a header: its length is kept in 16 bits.
constexpr std::uint64_t MaxHeaderBytes = std::uint64_t{64} * 1024;

constexpr std::uint64_t VersionOffset = 0;
constexpr std::uint64_t HeaderLengthOffset = 8;
constexpr std::uint64_t RecordLengthOffset = 10;
constexpr std::uint64_t LanguageDriverOffset = 29;
constexpr std::uint64_t MainHeaderSize = 32;

constexpr std::uint64_t BacklinkSize = 263;

constexpr std::uint64_t DriverNameOffset = 32;
constexpr std::uint64_t DriverNameSize = 32;
constexpr std::uint64_t Level7MainHeaderSize = 68;

constexpr std::uint64_t DBase2HeaderSize = 521;
constexpr std::uint64_t DBase2RecordLengthOffset = 6;
constexpr std::uint64_t DBase2MaxFields = 32;

constexpr std::uint8_t Terminator = 0x0D;

// Visual FoxPro field flags (descriptor byte 18); other writers leave junk there.
constexpr std::uint8_t SystemColumnFlag = 0x01;
constexpr std::uint8_t AutoIncrementFlags = 0x0C;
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
    std::string name;
    std::uint8_t type;
    std::uint8_t length;
    std::uint8_t decimals;
    std::uint8_t flags;
};

std::string hexByte(std::uint8_t value) {
    constexpr char Digits[] = "0123456789ABCDEF";
    return std::string("0x") + Digits[value >> 4] + Digits[value & 0x0F];
}

DbfLayout layoutOf(std::uint8_t version) {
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
            throw EngineError("unknown dBASE version byte " + hexByte(version));
    }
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
        throw EngineError("header length " + std::to_string(headerLength) +
                          " is shorter than the " + std::to_string(mainHeader) +
                          "-byte main header");
    }
    if (headerLength > fileSize) {
        throw EngineError("header length " + std::to_string(headerLength) +
                          " runs past the end of the file (" + std::to_string(fileSize) +
                          " bytes)");
    }
    if (headerLength > reader.size()) {
        throw EngineError("header length " + std::to_string(headerLength) + " runs past the " +
                          std::to_string(reader.size()) + " bytes read");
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
        field.name = reader.cString(offset, descriptor.nameSize);
        field.type = reader.u8(offset + descriptor.typeOffset);
        field.length = reader.u8(offset + descriptor.lengthOffset);
        field.decimals = reader.u8(offset + descriptor.decimalsOffset);
        field.flags = descriptor.flagsOffset ? reader.u8(offset + *descriptor.flagsOffset) : 0;
        fields.push_back(std::move(field));
    }
    // A slot too short for a descriptor is padding, unless it holds a name and a type letter:
    // then a descriptor was cut off by the header length.
    if (offset < areaEnd && areaEnd - offset > descriptor.typeOffset && reader.u8(offset) != 0) {
        throw EngineError("field descriptor " + std::to_string(fields.size() + 1) + " at offset " +
                          std::to_string(offset) +
                          " runs past the header, whose descriptors end at offset " +
                          std::to_string(areaEnd));
    }
    return fields;
}

void trimTrailingBlanks(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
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

bool isDecodable(CodePageNumber codePage) {
    return codePage != UnknownCodePage && iconvName(codePage).has_value();
}

// A .cpg file first, then a level 7 driver name, then byte 29; else unknown.
CodePageNumber namesCodePage(ByteReader& reader, DbfLayout layout, const DbfOptions& options) {
    if (isDecodable(options.cpgCodePage))
        return options.cpgCodePage;
    if (layout == DbfLayout::DBase2)
        return UnknownCodePage;
    if (layout == DbfLayout::Level7) {
        std::string driverName = reader.cString(DriverNameOffset, DriverNameSize);
        trimTrailingBlanks(driverName);
        const CodePageNumber codePage = codePageOfDriverName(driverName);
        if (isDecodable(codePage))
            return codePage;
    }
    const CodePageNumber codePage = codePageOfLanguageDriver(reader.u8(LanguageDriverOffset));
    return isDecodable(codePage) ? codePage : UnknownCodePage;
}

}  // namespace

std::vector<TFieldDef> readDbfHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                     const DbfOptions& options) {
    ByteReader reader(head.first(std::min<std::uint64_t>(head.size(), MaxHeaderBytes)));
    const std::uint64_t available = std::min(reader.size(), fileSize);
    if (available < MainHeaderSize) {
        throw EngineError("file too short for a dBASE header (" + std::to_string(available) +
                          " bytes)");
    }
    const std::uint8_t version = reader.u8(VersionOffset);
    const DbfLayout layout = layoutOf(version);
    if (layout == DbfLayout::DBase2 && available < DBase2HeaderSize) {
        throw EngineError("file too short for a dBASE II header (" + std::to_string(available) +
                          " bytes, the header takes " + std::to_string(DBase2HeaderSize) + ")");
    }
    const DescriptorLayout& descriptor = layout == DbfLayout::DBase2   ? DBase2Descriptor
                                         : layout == DbfLayout::Level7 ? Level7Descriptor
                                                                       : DBaseDescriptor;

    const std::uint64_t areaEnd = descriptorAreaEnd(reader, fileSize, layout, descriptor);
    std::vector<RawField> rawFields = readDescriptors(reader, areaEnd, layout, descriptor);
    for (RawField& field : rawFields) {
        trimTrailingBlanks(field.name);
        if (field.name.empty()) {
            throw EngineError("field " + std::to_string(field.number) +
                              " has an empty name (descriptor at offset " +
                              std::to_string(field.offset) + ")");
        }
    }

    const DbfFamily family = familyOf(version, layout, options);
    const std::uint64_t recordLength =
        reader.u16(layout == DbfLayout::DBase2 ? DBase2RecordLengthOffset : RecordLengthOffset);
    const bool wideCharacters = characterWidthsUseDecimalByte(rawFields, recordLength);
    const NameDecoder decoder(namesCodePage(reader, layout, options));

    std::vector<TFieldDef> fields;
    fields.reserve(rawFields.size());
    for (const RawField& field : rawFields) {
        const bool systemColumn =
            family == DbfFamily::VisualFoxPro && (field.flags & SystemColumnFlag) != 0;
        if (field.type == NullFlagsType || systemColumn)
            continue;
        TFieldDef def = kindOf(field, family, wideCharacters);
        const bool widthKind =
            def.DataType == ftString || def.DataType == ftBytes || def.DataType == ftVarBytes;
        if (widthKind && def.Size == 0)
            def = {{}, ftUnknown, 0, 0};
        def.Name = decoder.toUtf8(field.name);
        fields.push_back(std::move(def));
    }
    return fields;
}

CodePageNumber codePageFromCpgText(std::string_view text) {
    // Byte order mark, surrounding blanks and line ends are not part of the name.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
    };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

    std::string name(text);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "UTF-8" || name == "UTF8")
        return Utf8CodePage;
    // "1252", "ANSI 1251", "CP866", "Windows-1250", "OEM 437"
    std::string_view digits(name);
    for (const std::string_view prefix : {"ANSI", "WINDOWS", "CP", "OEM", "IBM"}) {
        if (digits.starts_with(prefix)) {
            digits.remove_prefix(prefix.size());
            if (!digits.empty() &&
                (digits.front() == ' ' || digits.front() == '-' || digits.front() == '_'))
                digits.remove_prefix(1);
            break;
        }
    }
    CodePageNumber codePage = UnknownCodePage;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), codePage);
    if (error != std::errc() || end != digits.data() + digits.size() || codePage <= 0)
        return UnknownCodePage;
    return codePage;
}
