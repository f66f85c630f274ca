#include "xbase/Dbase7Properties.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>

#include "AsciiCase.h"
#include "CodePage.h"
#include "HeaderBytes.h"
#include "PathParts.h"
#include "ShortestDecimal.h"
#include "SortableNumber.h"
#include "TableFile.h"

// The structure after the descriptors' 0x0D, offsets from its start (u16 each): 0 number of
// standard properties, 2 where they start, 4 and 6 the same for custom properties, 8 and 10
// for referential-integrity rules, 12 start of data, 14 size of the structure.
// Standard property, 15 bytes: 0 generation (the highest counts), 2 column (1-based; 0 for a
// table constraint), 4 property (1 required, 2 minimum, 3 maximum, 4 default, 6 constraint),
// 11 offset of its data, 13 width of the data. Values are stored as in a record.
// Referential-integrity rule, 22 bytes: 0 kind (7 parent, 8 child), 1 number (0: dropped),
// 3 and 5 offset and size of its name, 7 and 9 of the parent table's name, 11 behaviour (0x10
// update cascades, 0x01 delete cascades), 12 number of key columns, 14 and 16 offset and size
// of this table's tag, 18 and 20 of the parent table's tag.

namespace {

constexpr std::uint64_t StandardCountOffset = 0;
constexpr std::uint64_t StandardStartOffset = 2;
constexpr std::uint64_t RiCountOffset = 8;
constexpr std::uint64_t RiStartOffset = 10;

constexpr std::uint64_t StandardSize = 15;
constexpr std::uint64_t GenerationOffset = 0;
constexpr std::uint64_t ColumnOffset = 2;
constexpr std::uint64_t PropertyOffset = 4;
constexpr std::uint64_t DataOffsetOffset = 11;
constexpr std::uint64_t DataWidthOffset = 13;

constexpr std::uint8_t RequiredProperty = 1;
constexpr std::uint8_t MinimumProperty = 2;
constexpr std::uint8_t MaximumProperty = 3;
constexpr std::uint8_t DefaultProperty = 4;
constexpr std::uint8_t ConstraintProperty = 6;

constexpr std::uint64_t RiSize = 22;
constexpr std::uint64_t RiKindOffset = 0;
constexpr std::uint64_t RiNumberOffset = 1;
constexpr std::uint64_t RiParentOffset = 7;
constexpr std::uint64_t RiBehaviourOffset = 11;
constexpr std::uint64_t RiLocalTagOffset = 14;
constexpr std::uint64_t RiParentTagOffset = 18;
constexpr std::uint8_t ChildRule = 8;
constexpr std::uint8_t UpdateCascades = 0x10;
constexpr std::uint8_t DeleteCascades = 0x01;

constexpr std::uint8_t Terminator = 0x0D;
// Rules whose key columns are looked up; a real table has a handful, a hostile 64 KiB header
// nearly 3,000, each of which could name another parent to read.
constexpr std::size_t MaxLinkedRules = 256;

// The properties structure: from after the 0x0D to the header length.
std::optional<ByteReader> structureOf(const ByteReader& reader, std::uint64_t terminator,
                                      const TableFacts& facts) {
    const std::uint64_t start = terminator + 1;
    if (facts.headerLength <= start || !reader.contains(start, facts.headerLength - start))
        return std::nullopt;
    return ByteReader(reader.bytes(start, facts.headerLength - start));
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return std::string(text);
}

// A value stored as in a record of the column's type, as text in that type; nothing for a
// type whose values are not shown (memo, binary, OLE, timestamp) or a value that does not fit.
std::optional<std::string> valueText(std::span<const std::uint8_t> data, const ColumnFacts& column,
                                     const NameDecoder& decoder) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    switch (column.nativeType) {
        case 'C': {
            std::string value(text.substr(0, std::min(text.find('\0'), text.size())));
            while (!value.empty() && value.back() == ' ') value.pop_back();
            return decoder.toUtf8(value);
        }
        case 'N':
        case 'F': {
            std::string value = trimmed(text);
            if (value.empty() || value.find_first_not_of("0123456789+-.eE") != std::string::npos)
                return std::nullopt;
            return value;
        }
        case 'D': {
            unsigned year = 0, month = 0, day = 0;
            if (data.size() < 8 ||
                text.substr(0, 8).find_first_not_of("0123456789") != std::string_view::npos)
                return std::nullopt;
            std::from_chars(text.data(), text.data() + 4, year);
            std::from_chars(text.data() + 4, text.data() + 6, month);
            std::from_chars(text.data() + 6, text.data() + 8, day);
            return isoDate(static_cast<int>(year), month, day);
        }
        case 'L':
            if (data.empty())
                return std::nullopt;
            if (std::strchr("TtYy", data[0]) && data[0] != 0)
                return "true";
            if (std::strchr("FfNn", data[0]) && data[0] != 0)
                return "false";
            return std::nullopt;
        // Long and autoincrement: big-endian with the sign bit flipped, so that bytes sort
        // as numbers do.
        case 'I':
        case '+':
            if (data.size() < 4)
                return std::nullopt;
            return std::to_string(sortableInteger(bigEndianNumber(data.first(4)), 4));
        case 'O':
            if (data.size() < 8)
                return std::nullopt;
            return shortestDecimal(sortableDouble(bigEndianNumber(data.first(8))));
        default:
            return std::nullopt;
    }
}

std::vector<ReferenceFacts> riRules(const ByteReader& structure, const NameDecoder& decoder) {
    std::vector<ReferenceFacts> rules;
    const std::uint64_t count = structure.u16(RiCountOffset);
    const std::uint64_t start = structure.u16(RiStartOffset);
    const auto text = [&](std::uint64_t entry, std::uint64_t where) {
        const std::uint64_t offset = structure.u16(entry + where);
        const std::uint64_t size = structure.u16(entry + where + 2);
        if (!structure.contains(offset, size))
            return std::string();
        return decoder.toUtf8(trimmed(structure.cStringView(offset, size)));
    };
    for (std::uint64_t i = 0; i < count && structure.contains(start + i * RiSize, RiSize); ++i) {
        const std::uint64_t entry = start + i * RiSize;
        if (structure.u8(entry + RiKindOffset) != ChildRule ||
            structure.u16(entry + RiNumberOffset) == 0)
            continue;
        ReferenceFacts rule;
        rule.table = text(entry, RiParentOffset);
        const std::uint8_t behaviour = structure.u8(entry + RiBehaviourOffset);
        rule.onUpdate = (behaviour & UpdateCascades) ? "cascade" : "restrict";
        rule.onDelete = (behaviour & DeleteCascades) ? "cascade" : "restrict";
        rule.keyTags = KeyTags{text(entry, RiLocalTagOffset), text(entry, RiParentTagOffset)};
        if (!rule.table.empty())
            rules.push_back(std::move(rule));
    }
    return rules;
}

std::optional<LinkedTable> parentBeside(const std::string& tablePath, const std::string& parentName,
                                        const LinkedTableReader& readLinked,
                                        FolderListings& listings) {
    const auto [stem, extension] = splitExtension(parentName);
    if (stem.empty() || stem == "." || stem == "..")
        return std::nullopt;
    const auto found = listings.companionsOf(
        pathInFolder(folderOf(tablePath), extension.empty() ? parentName : stem));
    const auto parent = found.find(".dbf");
    if (parent == found.end())
        return std::nullopt;
    return readLinked(parent->second);
}

}  // namespace

void addDbase7Properties(const ByteReader& reader, std::uint64_t terminator, TableFacts& facts) {
    const auto structure = structureOf(reader, terminator, facts);
    if (!structure || reader.u8(terminator) != Terminator)
        return;
    const NameDecoder decoder(facts.codePage);
    const std::uint64_t count = structure->u16(StandardCountOffset);
    const std::uint64_t start = structure->u16(StandardStartOffset);
    std::map<std::pair<std::uint64_t, std::uint8_t>, std::uint16_t> generations;
    for (std::uint64_t i = 0;
         i < count && structure->contains(start + i * StandardSize, StandardSize); ++i) {
        const std::uint64_t entry = start + i * StandardSize;
        const std::uint64_t number = structure->u16(entry + ColumnOffset);
        const std::uint8_t property = structure->u8(entry + PropertyOffset);
        const std::uint16_t generation = structure->u16(entry + GenerationOffset);
        if (number == 0 || number > facts.columns.size())
            continue;  // a table constraint, or no such column
        const auto [seen, first] = generations.try_emplace({number, property}, generation);
        if (!first && seen->second > generation)
            continue;
        seen->second = generation;
        ColumnFacts& column = facts.columns[number - 1];
        if (property == RequiredProperty) {
            column.rules->required = true;
            continue;
        }
        const std::uint64_t offset = structure->u16(entry + DataOffsetOffset);
        const std::uint64_t width = structure->u16(entry + DataWidthOffset);
        if (!structure->contains(offset, width))
            continue;
        const auto data = structure->bytes(offset, width);
        switch (property) {
            case MinimumProperty:
                column.rules->minimum = valueText(data, column, decoder);
                break;
            case MaximumProperty:
                column.rules->maximum = valueText(data, column, decoder);
                break;
            case DefaultProperty:
                column.rules->defaultValue = valueText(data, column, decoder);
                break;
            case ConstraintProperty: {
                const std::string rule = trimmed(structure->cStringView(offset, width));
                if (!rule.empty())
                    column.rules->rule = decoder.toUtf8(rule);
                break;
            }
            default:
                break;
        }
    }
    for (ReferenceFacts& rule : riRules(*structure, decoder))
        facts.references.push_back(std::move(rule));
}

void linkDbase7References(const std::string& tablePath, TableFacts& facts,
                          const LinkedTableReader& readLinked, FolderListings& listings) {
    std::vector<ReferenceFacts*> rules;
    for (ReferenceFacts& reference : facts.references)
        if (reference.keyTags)
            rules.push_back(&reference);
    if (rules.empty())
        return;
    const std::vector<std::string> names = visibleColumnNames(facts);
    if (rules.size() > MaxLinkedRules)
        facts.warn(WarningCode::ReferencesLeftOut,
                   "the table holds " + std::to_string(rules.size()) +
                       " integrity rules; the key columns of those past the first " +
                       std::to_string(MaxLinkedRules) + " are left out");
    // Each parent is read once, however many rules name it.
    std::map<std::string, std::optional<LinkedTable>> parents;
    for (std::size_t i = 0; i < std::min<std::size_t>(rules.size(), MaxLinkedRules); ++i) {
        ReferenceFacts& reference = *rules[i];
        reference.fields = tagColumns(facts.indexes, reference.keyTags->child, names)
                               .value_or(std::vector<std::string>{});
        // The parent stands beside the table, named as the rule names it, with or without
        // .dbf; a folder in the stored name is not followed.
        const std::string& stored = reference.table;
        const std::string parentName = stored.substr(stored.find_last_of("\\/") + 1);
        auto parent = parents.find(lowerAscii(parentName));
        if (parent == parents.end())
            parent = parents
                         .emplace(lowerAscii(parentName),
                                  parentBeside(tablePath, parentName, readLinked, listings))
                         .first;
        if (parent->second)
            reference.tableFields = tagColumns(parent->second->indexes, reference.keyTags->parent,
                                               parent->second->columns);
    }
}
