// Paradox index files share the table's header layout (see ParadoxHeader.cpp): a fixed part of
// 0x58 bytes, then a (type code, length) pair per field. The fields of an index are copies of
// the table's fields.
//
// Primary index (.px, file type 1): the pairs start at 0x58 in every version; the key is the
// table's first fields, as many as the table's key field count, and nothing else is stored.
//
// Secondary index (.Xnn file type 3 or 5, .XGn 6 or 8): the pairs start at 0x78 in version 4
// and later (0x58 before), followed by a 4-byte pointer, a 4-byte pointer per field, the table
// name area (261 bytes in version 7, else 79) and the NUL-terminated field names: the indexed
// fields, then the table's key fields and "Blk Num" (a table without key: "Tup No", "Blk Num",
// "Tup Offset"). Version 4 and later then hold a 16-bit number per field (for the indexed
// fields their table field numbers, bit 0x8000 set when that field sorts descending), the
// sort order's name and, in a .XGn, the index's name. Version 7 flags the index at 0x55:
// 0x10 descending, 0x20 unique.
#include "paradox/ParadoxIndex.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ByteReader.h"
#include "CodePage.h"
#include "HeaderBytes.h"
#include "ReadableText.h"

namespace {

constexpr std::uint64_t HeaderSizeOffset = 0x02;  // u16
constexpr std::uint64_t FileTypeOffset = 0x04;    // u8
constexpr std::uint64_t FieldCountOffset = 0x21;  // i16
constexpr std::uint64_t VersionOffset = 0x39;     // u8
constexpr std::uint64_t IndexFlagsOffset = 0x55;  // u8, version 7 secondary indexes
constexpr std::uint64_t FixedHeaderSize = 0x58;
constexpr std::uint64_t ExtendedHeaderSize = 0x78;

constexpr std::uint8_t FirstVersion = 0x03;
constexpr std::uint8_t FirstExtendedVersion = 0x05;
constexpr std::uint8_t Version7 = 0x0C;

constexpr std::uint8_t PrimaryIndexType = 1;
constexpr std::uint8_t KeyedTableType = 0;
// Incrementing and not: the index is kept up to date with the table, or built when asked.
constexpr std::initializer_list<std::uint8_t> SingleTypes = {3, 5};
constexpr std::initializer_list<std::uint8_t> CompositeTypes = {6, 8};

constexpr std::uint8_t DescendingFlag = 0x10;
constexpr std::uint8_t UniqueFlag = 0x20;
constexpr std::uint16_t DescendingField = 0x8000;

constexpr std::uint64_t FieldInfoSize = 2;
constexpr std::uint64_t PointerSize = 4;
constexpr std::uint64_t TableNameAreaSize = 79;
constexpr std::uint64_t TableNameAreaSize7 = 261;
// A table has at most 255 fields; an index copies some of them and adds three of its own.
constexpr std::int16_t MaxIndexFields = 255 + 3;

constexpr std::string_view BlockNumber = "Blk Num";
constexpr std::array<std::string_view, 3> UnkeyedTail = {"Tup No", "Blk Num", "Tup Offset"};

struct CommonHeader {
    std::uint8_t version = 0;
    std::uint64_t size = 0;  // the header length
    std::uint64_t fieldCount = 0;
    std::uint64_t descriptors = 0;  // where the (type, length) pairs start
};

// The checks every index header passes, in the order of ParadoxHeader.cpp.
CommonHeader checkCommonHeader(std::span<const std::uint8_t> bytes,
                               std::initializer_list<std::uint8_t> fileTypes, bool names) {
    if (bytes.size() < FixedHeaderSize)
        throw EngineError("only " + std::to_string(bytes.size()) +
                          " bytes, too short for an index header");
    const ByteReader fixed(bytes.first(FixedHeaderSize));
    CommonHeader header;
    header.version = fixed.u8(VersionOffset);
    if (header.version < FirstVersion || header.version > Version7)
        throw EngineError("unknown file version " + hexByte(header.version));
    const std::uint8_t fileType = fixed.u8(FileTypeOffset);
    if (std::ranges::find(fileTypes, fileType) == fileTypes.end())
        throw EngineError("file type " + std::to_string(fileType) + " is not that of " +
                          (names ? "a secondary index" : "a primary index"));
    header.size = fixed.u16(HeaderSizeOffset);
    if (header.size > bytes.size())
        throw EngineError("header length " + std::to_string(header.size) +
                          " runs past the end of the file (" + std::to_string(bytes.size()) +
                          " bytes)");
    const bool extended = names && header.version >= FirstExtendedVersion;
    header.descriptors = extended ? ExtendedHeaderSize : FixedHeaderSize;
    if (header.size < header.descriptors)
        throw EngineError("header length " + std::to_string(header.size) +
                          " is smaller than the fixed header (" +
                          std::to_string(header.descriptors) + ")");
    const std::int16_t fieldCount = fixed.i16(FieldCountOffset);
    if (fieldCount < 1 || fieldCount > MaxIndexFields)
        throw EngineError("impossible field count " + std::to_string(fieldCount));
    header.fieldCount = static_cast<std::uint64_t>(fieldCount);
    if (!ByteReader(bytes.first(header.size))
             .contains(header.descriptors, header.fieldCount * FieldInfoSize))
        throw EngineError("the " + std::to_string(header.fieldCount) +
                          " field descriptors run past the header (" + std::to_string(header.size) +
                          " bytes)");
    return header;
}

bool sameTypeAs(const ByteReader& reader, const CommonHeader& header, std::uint64_t field,
                const ColumnFacts& column) {
    const std::uint64_t descriptor = header.descriptors + field * FieldInfoSize;
    return reader.u8(descriptor) == column.nativeType && reader.u8(descriptor + 1) == column.length;
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

IndexFacts readParadoxPrimaryIndex(std::span<const std::uint8_t> header, const TableFacts& table) {
    const CommonHeader common = checkCommonHeader(header, {PrimaryIndexType}, false);
    const ByteReader reader(header.first(common.size));

    const std::uint64_t keyFields = table.paradox ? table.paradox->keyFieldCount : 0;
    if (!table.paradox || table.paradox->fileType != KeyedTableType || keyFields == 0)
        throw ForeignIndexError("the table has no key");
    if (common.fieldCount != keyFields || keyFields > table.columns.size())
        throw ForeignIndexError("it holds " + std::to_string(common.fieldCount) +
                                " key fields, the table " + std::to_string(keyFields));
    IndexFacts index;
    index.fields.emplace();
    for (std::uint64_t i = 0; i < keyFields; ++i) {
        const ColumnFacts& column = table.columns[i];
        if (!sameTypeAs(reader, common, i, column))
            throw ForeignIndexError("its key field " + std::to_string(i + 1) +
                                    " differs in type or length from column " +
                                    quoted(column.name));
        index.fields->push_back(column.name);
    }
    index.unique = true;
    index.primary = true;
    return index;
}

IndexFacts readParadoxSecondaryIndex(std::span<const std::uint8_t> header, bool composite,
                                     const TableFacts& table, const NameDecoder& decoder) {
    const CommonHeader common =
        checkCommonHeader(header, composite ? CompositeTypes : SingleTypes, true);
    const ByteReader reader(header.first(common.size));
    const std::uint64_t count = common.fieldCount;

    const std::uint64_t tableName =
        common.descriptors + count * FieldInfoSize + PointerSize + count * PointerSize;
    std::uint64_t position =
        tableName + (common.version == Version7 ? TableNameAreaSize7 : TableNameAreaSize);
    // The next NUL-terminated string inside the header, or a fault naming what it is.
    const auto nextString = [&](const std::string& what) {
        const std::uint64_t end = reader.find(0, position, common.size);
        if (position >= common.size || end == common.size)
            throw EngineError(what + " runs past the header");
        const std::string_view text = reader.cStringView(position, end - position);
        position = end + 1;
        return text;
    };
    std::vector<std::string_view> names;
    for (std::uint64_t i = 0; i < count; ++i)
        names.push_back(nextString("the name of field " + std::to_string(i + 1)));
    std::vector<std::uint16_t> numbers;
    std::string_view indexName;
    if (common.version >= FirstExtendedVersion) {
        if (!reader.contains(position, count * 2))
            throw EngineError("the field numbers run past the header");
        for (std::uint64_t i = 0; i < count; ++i) numbers.push_back(reader.u16(position + i * 2));
        position += count * 2;
        (void)nextString("the sort order's name");
        if (composite)
            indexName = nextString("the index name");
    }

    // The fields after the indexed ones are the table's key, or a place in an unkeyed table.
    const bool keyed = table.paradox && table.paradox->fileType == KeyedTableType;
    const std::uint64_t keyFields =
        keyed ? std::min<std::uint64_t>(table.paradox->keyFieldCount, table.columns.size()) : 0;
    std::vector<std::string> tail;
    for (std::uint64_t i = 0; i < keyFields; ++i) tail.push_back(table.columns[i].name);
    if (keyed)
        tail.emplace_back(BlockNumber);
    else
        tail.assign(UnkeyedTail.begin(), UnkeyedTail.end());
    if (count <= tail.size())
        throw ForeignIndexError("its " + std::to_string(count) +
                                " fields leave none indexed after the table's key");
    const std::uint64_t indexed = count - tail.size();
    for (std::uint64_t i = 0; i < tail.size(); ++i) {
        const std::uint64_t field = indexed + i;
        const bool sameName =
            i < keyFields ? decoder.toUtf8(names[field]) == tail[i] : names[field] == tail[i];
        if (!sameName || (i < keyFields && !sameTypeAs(reader, common, field, table.columns[i])))
            throw ForeignIndexError("its field " + std::to_string(field + 1) + " " +
                                    quoted(readableText(decoder.toUtf8(names[field]))) +
                                    " is not the table's " +
                                    (keyed ? "key field " + quoted(tail[i]) : "row locator"));
    }

    IndexFacts index;
    index.fields.emplace();
    for (std::uint64_t i = 0; i < indexed; ++i) {
        const std::string name = decoder.toUtf8(names[i]);
        const auto column = std::ranges::find(table.columns, name, &ColumnFacts::name);
        if (column == table.columns.end())
            throw ForeignIndexError("its field " + quoted(name) + " is not a column of the table");
        if (!sameTypeAs(reader, common, i, *column))
            throw ForeignIndexError("its field " + quoted(name) +
                                    " differs in type or length from the table's");
        index.fields->push_back(name);
        if (!numbers.empty())
            index.descendingFields.push_back((numbers[i] & DescendingField) != 0);
    }
    if (!indexName.empty())
        index.tag = decoder.toUtf8(indexName);
    const std::uint8_t flags = common.version == Version7 ? reader.u8(IndexFlagsOffset) : 0;
    index.unique = (flags & UniqueFlag) != 0;
    index.descending = (flags & DescendingFlag) != 0 ||
                       (!index.descendingFields.empty() &&
                        std::ranges::all_of(index.descendingFields, [](bool d) { return d; }));
    if (!reader.ok())
        throw EngineError("the header is shorter than its fields need");
    return index;
}
