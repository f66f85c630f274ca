// Layout, little-endian. 0: the table's change count when the file was written (the table keeps
// it at 0x2E), 1: version (1 for Paradox 3, 9 and later since 4.0), 2: number of validation
// records; from version 4.0 on, 9: offset of the footer and 0x0D: offset of the referential
// integrity block (0 for none). Paradox 3 files hold nothing else meaningful before 0x35.
//
// The validation records follow one another from 0x35, 0x1C bytes each plus the values they
// hold: +0 field (0-based), +1 picture length (with its NUL), +2 required, +3 lookup options,
// +4 lookup (not 0 when there is one), +0x0C minimum, +0x10 maximum, +0x14 default, +0x18
// picture (each not 0 when present). The values present follow in that order: the lookup
// table's name in an area of 0x50 bytes, minimum, maximum and default in the field's binary
// form, the picture as text.
//
// The referential integrity block: a 16-bit count (0 when the table is only a master), then
// 0x1E0 bytes per reference: +0xD4 the master table's name, +0x19A update rule (1 cascade,
// 0 restrict), +0x19E field count, +0x1A0 this table's fields and +0x1C0 the master's (16-bit
// 1-based positions, up to 16 each). The file stores no delete rule.
//
// The footer: a 16-bit field count, 4 bytes, a 16-bit field number per field, then a (type,
// length) pair per field, the table name and the field names.
#include "paradox/ParadoxVal.h"

#include "ByteReader.h"
#include "CodePage.h"
#include "EngineError.h"
#include "HeaderBytes.h"
#include "paradox/ParadoxValue.h"

namespace {

constexpr std::uint64_t ChangeCountOffset = 0x00;  // u8
constexpr std::uint64_t VersionOffset = 0x01;      // u8
constexpr std::uint64_t RecordCountOffset = 0x02;  // u8
constexpr std::uint64_t FooterOffset = 0x09;       // u32
constexpr std::uint64_t ReferencesOffset = 0x0D;   // u32
constexpr std::uint64_t FirstRecord = 0x35;

constexpr std::uint8_t OldVersion = 0x01;
constexpr std::uint8_t FirstNewVersion = 0x05;  // Paradox 4.0
constexpr std::uint8_t LastVersion = 0x0C;

// Validation record.
constexpr std::uint64_t FieldIndex = 0x00;     // u8
constexpr std::uint64_t PictureLength = 0x01;  // u8
constexpr std::uint64_t Required = 0x02;       // u8
constexpr std::uint64_t Lookup = 0x04;         // u32
constexpr std::uint64_t Minimum = 0x0C;        // u32
constexpr std::uint64_t Maximum = 0x10;        // u32
constexpr std::uint64_t Default = 0x14;        // u32
constexpr std::uint64_t Picture = 0x18;        // u32
constexpr std::uint64_t RecordSize = 0x1C;
constexpr std::uint64_t LookupAreaSize = 0x50;
constexpr std::uint64_t LookupNameSize = 0x1A;

// Referential integrity record.
constexpr std::uint64_t ReferenceSize = 0x1E0;
constexpr std::uint64_t MasterName = 0xD4;
constexpr std::uint64_t MasterNameSize = 0x72;
constexpr std::uint64_t UpdateRule = 0x19A;  // u32
constexpr std::uint64_t ReferenceFieldCount = 0x19E;
constexpr std::uint64_t ChildFields = 0x1A0;
constexpr std::uint64_t MasterFields = 0x1C0;
constexpr std::uint16_t MaxReferenceFields = 16;  // a key has at most 16 fields
constexpr std::uint32_t Cascade = 1;
constexpr std::uint32_t Restrict = 0;

// Footer.
constexpr std::uint64_t FooterTypes = 6;  // after the count and 4 bytes: the field numbers

struct FieldType {
    std::uint8_t code = 0;
    std::uint8_t length = 0;
};

// The fields as the file was written for: the footer's when it has one, else the table's.
std::vector<FieldType> fieldTypes(const ByteReader& reader, bool newLayout, const TableFacts& table,
                                  std::vector<std::string>& faults) {
    std::vector<FieldType> types;
    if (newLayout) {
        const std::uint64_t footer = reader.u32(FooterOffset);
        const std::uint64_t count = reader.u16(footer);
        const std::uint64_t pairs = footer + FooterTypes + count * 2;
        if (reader.ok() && reader.contains(pairs, count * 2)) {
            for (std::uint64_t i = 0; i < count; ++i)
                types.push_back({reader.u8(pairs + i * 2), reader.u8(pairs + i * 2 + 1)});
            return types;
        }
        faults.push_back("its footer at " + std::to_string(footer) + " runs past the end");
    }
    for (const ColumnFacts& column : table.columns)
        types.push_back({column.nativeType, static_cast<std::uint8_t>(column.length)});
    return types;
}

// Reads the validation records; stops at the first that cannot be read.
void readRules(const ByteReader& reader, const std::vector<FieldType>& types,
               const TableFacts& table, const NameDecoder& decoder, ParadoxVal& val) {
    std::uint64_t record = FirstRecord;
    const unsigned count = reader.u8(RecordCountOffset);
    for (unsigned r = 0; r < count; ++r) {
        const std::string where = "validation record " + std::to_string(r + 1);
        if (!reader.contains(record, RecordSize)) {
            val.faults.push_back(where + " runs past the end");
            return;
        }
        const std::size_t field = reader.u8(record + FieldIndex);
        if (field >= types.size() || field >= table.columns.size()) {
            val.faults.push_back(where + " is for field " + std::to_string(field + 1) +
                                 ", which the table does not have");
            return;
        }
        const FieldType type = types[field];
        const std::uint64_t width = paradoxFieldWidth(type.code, type.length);
        ColumnRules rules;
        rules.required = reader.u8(record + Required) != 0;
        std::uint64_t value = record + RecordSize;
        if (reader.u32(record + Lookup) != 0) {
            const std::string_view name = reader.cStringView(value, LookupNameSize);
            if (!name.empty())
                rules.lookup = decoder.toUtf8(name);
            value += LookupAreaSize;
        }
        for (const auto& [flag, target] :
             {std::pair{Minimum, &rules.minimum}, std::pair{Maximum, &rules.maximum},
              std::pair{Default, &rules.defaultValue}}) {
            if (reader.u32(record + flag) == 0)
                continue;
            *target = paradoxValueText(type.code, reader.bytes(value, width), decoder);
            value += width;
        }
        if (reader.u32(record + Picture) != 0) {
            const std::uint64_t length = reader.u8(record + PictureLength);
            const std::string_view picture = reader.cStringView(value, length);
            if (!picture.empty())
                rules.picture = decoder.toUtf8(picture);
            value += length;
        }
        if (!reader.ok()) {
            val.faults.push_back(where + " holds values that run past the end");
            return;
        }
        val.rules.emplace_back(field, std::move(rules));
        record = value;
    }
}

// One reference; nothing when it cannot be used, and then fault (which names the reference)
// says why.
std::optional<ParadoxValReference> readReference(const ByteReader& reader, std::uint64_t record,
                                                 const TableFacts& table,
                                                 const NameDecoder& decoder, std::string& fault) {
    ParadoxValReference reference;
    reference.table = decoder.toUtf8(reader.cStringView(record + MasterName, MasterNameSize));
    const std::uint32_t rule = reader.u32(record + UpdateRule);
    if (rule == Cascade)
        reference.onUpdate = "cascade";
    else if (rule == Restrict)
        reference.onUpdate = "restrict";
    const std::uint16_t count = reader.u16(record + ReferenceFieldCount);
    if (count == 0 || count > MaxReferenceFields || reference.table.empty()) {
        fault += "names no master table or " + std::to_string(count) + " fields";
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint16_t child = reader.u16(record + ChildFields + i * 2);
        const std::uint16_t master = reader.u16(record + MasterFields + i * 2);
        if (child == 0 || child > table.columns.size() || master == 0) {
            fault += "refers from field " + std::to_string(child) + " to master field " +
                     std::to_string(master);
            return std::nullopt;
        }
        reference.fields.push_back(table.columns[child - 1u].name);
        reference.tableFieldNumbers.push_back(master);
    }
    return reference;
}

void readReferences(const ByteReader& reader, const TableFacts& table, const NameDecoder& decoder,
                    ParadoxVal& val) {
    const std::uint64_t block = reader.u32(ReferencesOffset);
    if (block == 0)
        return;
    const std::uint64_t count = reader.u16(block);
    if (!reader.ok()) {
        val.faults.push_back("its referential integrity at " + std::to_string(block) +
                             " lies past the end");
        return;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t record = block + 2 + i * ReferenceSize;
        std::string fault = "reference " + std::to_string(i + 1) + " ";
        if (!reader.contains(record, ReferenceSize)) {
            val.faults.push_back(fault + "runs past the end");
            return;
        }
        if (auto reference = readReference(reader, record, table, decoder, fault))
            val.references.push_back(std::move(*reference));
        else
            val.faults.push_back(std::move(fault));
    }
}

}  // namespace

ParadoxVal readParadoxVal(std::span<const std::uint8_t> bytes, const TableFacts& table,
                          const NameDecoder& decoder) {
    const ByteReader reader(bytes);
    if (!reader.contains(0, FirstRecord))
        throw EngineError("only " + std::to_string(bytes.size()) +
                          " bytes, too short for a validity file");
    const std::uint8_t version = reader.u8(VersionOffset);
    if (version < OldVersion || version > LastVersion)
        throw EngineError("unknown validity file version " + hexByte(version));
    const bool newLayout = version >= FirstNewVersion;

    ParadoxVal val;
    val.changeCount = reader.u8(ChangeCountOffset);
    const std::vector<FieldType> types = fieldTypes(reader, newLayout, table, val.faults);
    readRules(ByteReader(bytes), types, table, decoder, val);
    if (newLayout)
        readReferences(ByteReader(bytes), table, decoder, val);
    return val;
}
