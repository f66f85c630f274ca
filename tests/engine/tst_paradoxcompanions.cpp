// What a Paradox table's index and validity-check files add to its facts: keys, secondary
// indexes, column checks and references, the warnings for damaged, foreign and stale files,
// and the real companion files of the sample corpus.
#include <QtTest>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "CodePage.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxValue.h"
#include "Table.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using PB = ParadoxBuilder;
using nlohmann::json;

// tableBytes() writes TableChangeCount here, and ValFile starts with the same number. The two
// agree unless a test changes one, and a difference is what raises val-stale.
constexpr std::size_t ChangeCountOffset = 0x2E;
// Holds the length of the header part in use. secondaryIndex() puts a composite index's name right
// behind that part, and survivesEveryTruncation() uses it to tell how much of the file matters.
constexpr std::size_t RealHeaderSizeOffset = 0x51;
constexpr std::size_t IndexFlagsOffset = 0x55;
// Holds a position that is short by 0x58: secondaryIndex() adds that amount to reach the list of
// field numbers.
constexpr std::size_t FieldNumbersOffsetOffset = 0x66;
// Shared by tableBytes() and ValFile so that a fixture is up to date by default. Any nonzero value
// with a lower neighbour would do, since the stale row uses one less.
constexpr std::uint8_t TableChangeCount = 7;

// Low byte first, as the file headers store numbers. The bytes must already exist: at() throws
// std::out_of_range instead of growing the vector or writing past its end.
void put16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Low half first, so 0x6B000001 is stored as 01 00 00 6B.
void put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    put16(bytes, offset, static_cast<std::uint16_t>(value));
    put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// The shift binds tighter than the bitwise or, so the second byte becomes the high one: 00 08
// reads as 0x0800.
std::uint16_t get16(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

void append(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// Writes a field of exactly area bytes, padded with zeros. Longer text is cut, and text that fills
// the area gets no terminating zero, so callers that need one must ask for an extra byte.
void appendText(Bytes& bytes, std::string_view text, std::size_t area) {
    Bytes field(area, 0);
    std::copy_n(text.begin(), std::min(text.size(), area), field.begin());
    append(bytes, field);
}

// Values in the binary form of a record: high byte first, sign bit turned over.
Bytes storedShort(std::int16_t value) {
    // Turning the sign bit over makes the bytes sort like the numbers: -2 is 0xFFFE and becomes 7F
    // FE, 0 becomes 80 00, 300 becomes 81 2C. The pattern 00 00 would be -32768, and the reader
    // takes it as blank.
    const auto raw = static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) ^ 0x8000);
    return {static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw)};
}

Bytes storedLong(std::int32_t value) {
    // Same scheme in four bytes: 5 becomes 80 00 00 05. Dates, as day numbers, and times, as
    // milliseconds, are built with this too.
    const std::uint32_t raw = static_cast<std::uint32_t>(value) ^ 0x80000000u;
    return {static_cast<std::uint8_t>(raw >> 24), static_cast<std::uint8_t>(raw >> 16),
            static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw)};
}

// Gives the eight bytes of a number, money or timestamp value, high byte first, so that comparing
// bytes orders the values.
Bytes storedDouble(double value) {
    auto raw = std::bit_cast<std::uint64_t>(value);
    // Values from zero up get the sign bit set; negative ones have all their bits turned over, so
    // that a larger magnitude sorts lower. 0 becomes 80 followed by seven zero bytes, which keeps
    // it apart from the all-zero blank; -2.5 (C0 04 00...) becomes 3F FB FF...
    raw = value >= 0 ? raw | std::uint64_t{1} << 63 : ~raw;
    Bytes bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(raw >> shift));
    return bytes;
}

// Days from 0001-01-01 (day 1).
std::int32_t dayNumber(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    // Calendar arithmetic in std::chrono takes care of leap years. The difference to 0001-01-01 is
    // 0 for that date itself, hence the 1 added to make it day 1.
    const sys_days date =
        std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
    return static_cast<std::int32_t>((date - sys_days(std::chrono::year(1) / January / 1)).count() +
                                     1);
}

// Builds 17 bytes: a lead byte with the sign and the number of decimal places, then 32 digits, two
// to a byte. digits32 must hold at least 32 characters, for indexing a string_view is not checked.
Bytes storedBcd(bool positive, std::uint8_t places, std::string_view digits32) {
    Bytes bytes{static_cast<std::uint8_t>((positive ? 0xC0 : 0x40) | places)};
    for (std::size_t i = 0; i < 32; i += 2) {
        // Digits of a negative value are stored turned over in their four bits. With 2 places,
        // ...0150 ends in FE AF, which reads back as -1.5.
        auto digit = [&](std::size_t at) {
            const auto d = static_cast<std::uint8_t>(digits32[at] - '0');
            return positive ? d : static_cast<std::uint8_t>(d ^ 0xF);
        };
        bytes.push_back(static_cast<std::uint8_t>(digit(i) << 4 | digit(i + 1)));
    }
    return bytes;
}

// A validity-check file, written as Paradox 4.0 and later write them (or as Paradox 3 does,
// version 1: no footer, no references).
struct ValRule {
    // Counted from 0, so 0 is Id in keyedTable(). The field numbers of a ValReference count from
    // 1.
    std::uint8_t field = 0;
    bool required = false;
    std::string lookup;
    // Already in stored form, made by the stored...() helpers. An empty vector means the check is
    // absent, and build() does not compare the length with the field's, so each fixture must
    // supply the right number of bytes.
    Bytes minimum, maximum, defaultValue;
    std::string picture;
};

// One link from this table to a master table, which build() turns into a fixed record of 0x1E0
// bytes.
struct ValReference {
    std::string master;
    // The expectations in readsReferences_data() show the meaning: 1 is reported as cascade, 0 as
    // restrict.
    std::uint32_t updateRule = 1;
    // Counted from 1: {3, 6} means Count and Born in keyedTable(). A record has room for 16
    // numbers in each of the two lists.
    std::vector<std::uint16_t> fields;
    // Paired with fields by position and read by that index, so it must be at least as long.
    std::vector<std::uint16_t> masterFields;
};

// Describes a file by its contents and leaves counts and offsets to build(). Tests that need
// damage either set a member to a bad value or alter the finished bytes.
struct ValFile {
    std::uint8_t changeCount = TableChangeCount;
    std::uint8_t version = 0x0B;
    std::vector<ValRule> rules;
    std::vector<ValReference> references;
    // Type and length of the table's fields in column order, repeated in the footer of newer
    // versions. keyedTableTypes() supplies the list that fits keyedTable().
    std::vector<std::pair<std::uint8_t, std::uint8_t>> footerTypes;

    // Lays the file out front to back: a 0x35 byte header, the rule records, then for version 5
    // and up the references and the footer. The two offsets in the header are filled in when the
    // part they point to is about to be appended.
    Bytes build() const {
        Bytes bytes(0x35, 0);
        bytes[0] = changeCount;
        bytes[1] = version;
        bytes[2] = static_cast<std::uint8_t>(rules.size());
        // Goes into the four-byte slot of each optional part that a record carries. A slot left at
        // zero tells the reader that the part is absent and takes no space.
        constexpr std::uint32_t Present = 0x6B000001;
        for (const ValRule& rule : rules) {
            // The fixed part of a record. Optional parts follow without offsets of their own, so
            // the reader finds them only by their order: lookup, minimum, maximum, default,
            // picture.
            Bytes record(0x1C, 0);
            record[0] = rule.field;
            // The length counts the terminating zero: "&*?" gives 4. No picture gives 0.
            record[1] =
                static_cast<std::uint8_t>(rule.picture.empty() ? 0 : rule.picture.size() + 1);
            record[2] = rule.required ? 1 : 0;
            if (!rule.lookup.empty()) {
                record[3] = 2;
                put32(record, 4, Present);
                // The lookup table's name takes 0x50 bytes however short it is, so the next part
                // starts at a fixed distance.
                appendText(record, rule.lookup, 0x50);
            }
            // Pairs each value's slot in the fixed part with its bytes. The order of the list is
            // the order in the file; changing it would make a maximum read as a minimum.
            for (const auto& [flag, value] :
                 {std::pair{0x0C, &rule.minimum}, std::pair{0x10, &rule.maximum},
                  std::pair{0x14, &rule.defaultValue}}) {
                if (value->empty())
                    continue;
                put32(record, static_cast<std::size_t>(flag), Present);
                append(record, *value);
            }
            if (!rule.picture.empty()) {
                put32(record, 0x18, Present);
                // One byte more than the text, so that the zero counted in byte 1 is really there.
                appendText(record, rule.picture, rule.picture.size() + 1);
            }
            append(bytes, record);
        }
        // Older files end after the rules, with both header offsets left at zero. References and
        // footer types set on such a ValFile are left out.
        if (version < 5)
            return bytes;
        if (!references.empty()) {
            // Must come before the block is appended, while the size still equals the block's
            // start. Without references the offset stays zero.
            put32(bytes, 0x0D, static_cast<std::uint32_t>(bytes.size()));
            Bytes block(2, 0);
            put16(block, 0, static_cast<std::uint16_t>(references.size()));
            for (const ValReference& reference : references) {
                Bytes record(0x1E0, 0);
                // The record is zeroed, so a shorter name ends in a zero. There are 198 bytes
                // before the update rule at 0x19A.
                std::copy(reference.master.begin(), reference.master.end(), record.begin() + 0xD4);
                put32(record, 0x19A, reference.updateRule);
                put16(record, 0x19E, static_cast<std::uint16_t>(reference.fields.size()));
                for (std::size_t i = 0; i < reference.fields.size(); ++i) {
                    // Two lists of 16-bit numbers, 0x20 bytes apart: the table's own field goes
                    // into the first, the master's field at the same index into the second.
                    put16(record, 0x1A0 + 2 * i, reference.fields[i]);
                    put16(record, 0x1C0 + 2 * i, reference.masterFields[i]);
                }
                append(block, record);
            }
            append(bytes, block);
        }
        // Set after the references are in, since they push the footer back. The offset takes bytes
        // 0x09 to 0x0C, the last being the highest, which the test of a footer past the end relies
        // on.
        put32(bytes, 0x09, static_cast<std::uint32_t>(bytes.size()));
        Bytes footer(6, 0);
        put16(footer, 0, static_cast<std::uint16_t>(footerTypes.size()));
        // A run of field numbers counted from 1, two bytes each, comes before the types. For the
        // ten fields of keyedTable() that makes 20 bytes of numbers, then 20 of types and lengths.
        for (std::size_t i = 0; i < footerTypes.size(); ++i) {
            footer.push_back(static_cast<std::uint8_t>(i + 1));
            footer.push_back(0);
        }
        for (const auto& [type, length] : footerTypes) {
            footer.push_back(type);
            footer.push_back(length);
        }
        appendText(footer, "C:\\DATA\\TABLE.DB", 0x4F);
        append(bytes, footer);
        return bytes;
    }
};

// The table the fixtures stand beside: keyed on Id, one field of each kind a check can hold.
PB keyedTable() {
    // Field order matters to the tests: rules refer to columns from 0 (Name is 1) and references
    // from 1 (Name is 2). Amount declares length 2 although its stored values take 17 bytes, as
    // storedBcd() makes them. Adding or moving a field means updating keyedTableTypes() and those
    // numbers as well.
    return PB()
        .fileType(PB::KeyedTable)
        .keyFieldCount(1)
        .field(PB::Long, 4, "Id")
        .field(PB::Alpha, 20, "Name")
        .field(PB::Short, 2, "Count")
        .field(PB::Money, 8, "Price")
        .field(PB::Number, 8, "Ratio")
        .field(PB::Date, 4, "Born")
        .field(PB::Time, 4, "At")
        .field(PB::Timestamp, 8, "Stamp")
        .field(PB::Logical, 1, "Flag")
        .field(PB::Bcd, 2, "Amount");
}

// A copy kept by hand of the types and lengths in keyedTable(), in the same order. It has to
// follow that table, because ValFile writes it out as the description of the table's fields.
std::vector<std::pair<std::uint8_t, std::uint8_t>> keyedTableTypes() {
    return {{PB::Long, 4}, {PB::Alpha, 20}, {PB::Short, 2},     {PB::Money, 8},   {PB::Number, 8},
            {PB::Date, 4}, {PB::Time, 4},   {PB::Timestamp, 8}, {PB::Logical, 1}, {PB::Bcd, 2}};
}

Bytes tableBytes(const PB& table) {
    Bytes bytes = table.build();
    // Set in the finished bytes, so a table written through here matches a ValFile with its
    // default count.
    bytes.at(ChangeCountOffset) = TableChangeCount;
    return bytes;
}

// The key fields are given empty names. The expected text still says [Id], so the reader has to
// take the name from the table's own header.
PB primaryIndexOf(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& keys) {
    PB index = PB().fileType(PB::PrimaryIndex);
    for (const auto& [type, length] : keys) index.field(type, length, "");
    return index;
}

// A secondary index: the indexed fields, then the key of keyedTable() and the block number;
// descending marks the indexed fields stored in descending order, name makes it composite.
Bytes secondaryIndex(const std::vector<std::tuple<std::uint8_t, std::uint8_t, std::string>>& fields,
                     std::vector<bool> descending = {}, std::string name = {},
                     std::uint8_t version = PB::Version7) {
    // The name decides the kind: file type 5 without one, as in the .X02 fixtures, and 8 with one,
    // as in the .XG0 fixtures.
    PB index = PB().version(version).fileType(name.empty() ? 5 : 8);
    for (const auto& [type, length, fieldName] : fields) index.field(type, length, fieldName);
    // These two must repeat the key of keyedTable(). An index that ends in another key is expected
    // to be reported as index-foreign.
    index.field(PB::Long, 4, "Id").field(PB::Short, 2, "Blk Num");
    // The indexed fields plus Id, without the block number: an index on Name has 2.
    index.keyFieldCount(static_cast<std::int16_t>(fields.size() + 1));
    Bytes bytes = index.build();
    // Directions and a name are written only from version 5 up. An index made with PB::Version30
    // therefore carries neither, whatever the caller passes.
    if (version >= 5) {
        const std::size_t numbers = get16(bytes, FieldNumbersOffsetOffset) + std::size_t{0x58};
        // The list may be shorter than the fields, and those beyond it keep their number as built.
        // An empty list leaves all of them ascending.
        for (std::size_t i = 0; i < descending.size(); ++i) {
            // The top bit of a field's number marks it as descending; the number below it is kept.
            // {false, true} on Count and Born is reported as AD.
            if (descending[i])
                put16(bytes, numbers + 2 * i,
                      static_cast<std::uint16_t>(get16(bytes, numbers + 2 * i) | 0x8000));
        }
        if (!name.empty()) {
            const std::size_t end = get16(bytes, RealHeaderSizeOffset);
            // Overwrites bytes that are already in the file, just past the used header. std::copy
            // does not enlarge the vector, so the built file must reach far enough.
            std::copy(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    return bytes;
}

// Opening for output empties an existing file, which survivesEveryTruncation() needs when it
// writes the same names again. Binary mode keeps 0x0A bytes from being translated on Windows. The
// stream closes on return, so the bytes are there for the table to read.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Returns the facts by value, so they can be used after the table is gone. The name has to be set
// before the table is made active.
TableFacts openTable(const std::string& path) {
    TTable table;
    table.setTableName(path);
    table.setActive(true);
    return table.Facts();
}

// A temporary folder holding keyedTable() as T.DB (or another table), and its companions.
class FolderWithTable {
public:
    // Writes the table at once, so a test has only to add the companions before it calls open().
    explicit FolderWithTable(const PB& table = keyedTable(), std::string name = "T.DB")
        : m_table(std::move(name)) {
        write(m_table, tableBytes(table));
    }
    std::filesystem::path path(const std::string& name) const {
        return std::filesystem::path(m_dir.path().toStdString()) / name;
    }
    // Const because it changes the folder on disk and no member; the tests hold their folders as
    // const objects.
    void write(const std::string& name, const Bytes& bytes) const { writeFile(path(name), bytes); }
    // Opens the table anew on each call, so companions written since the last call are seen.
    TableFacts open() const {
        return openTable((std::filesystem::path(m_dir.path().toStdString()) / m_table).string());
    }

private:
    // Removes the folder with all its files when the object goes, so paths from path() must not be
    // used after that.
    QTemporaryDir m_dir;
    std::string m_table;
};

// Gives one line for an index, such as "T.XG1 xgn down [Count,Born] descending DD", with "-" for a
// missing tag. The expected texts depend on the order of the words: unique, descending, primary,
// then the directions.
QString describe(const IndexFacts& index) {
    QStringList fields;
    for (const std::string& field : index.fields.value_or(std::vector<std::string>{}))
        fields << QString::fromStdString(field);
    QString text =
        QStringLiteral("%1 %2 %3 [%4]")
            .arg(QString::fromStdString(index.file), QString::fromUtf8(indexTypeName(index.type)),
                 QString::fromStdString(index.tag.value_or("-")), fields.join(','));
    if (index.unique)
        text += " unique";
    if (index.descending)
        text += " descending";
    if (index.primary)
        text += " primary";
    // One letter for each field. An empty list adds nothing, which keeps "no directions stored"
    // (version 3) apart from "ascending" (A).
    if (!index.descendingFields.empty()) {
        QString directions;
        for (const bool d : index.descendingFields) directions += d ? 'D' : 'A';
        text += " " + directions;
    }
    return text;
}

// Keeps the order of the facts, so comparing the lists also checks that indexes come in file-name
// order.
QStringList describeIndexes(const TableFacts& facts) {
    QStringList lines;
    for (const IndexFacts& index : facts.indexes) lines << describe(index);
    return lines;
}

// Keeps order and repeats, so a test can tell two damaged parts from one.
QStringList warningCodes(const TableFacts& facts) {
    QStringList codes;
    for (const TableWarning& warning : facts.warnings)
        codes << QString::fromStdString(warning.code);
    return codes;
}

QString optionalText(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QStringLiteral("-");
}

// "Name: required min max default picture lookup" for each column a check is stored for.
QStringList describeRules(const TableFacts& facts) {
    QStringList lines;
    for (const ColumnFacts& column : facts.columns) {
        // Dereferenced without a check: a Paradox table has to give its columns a ColumnRules,
        // even an empty one.
        const ColumnRules& rules = *column.rules;
        if (rules == ColumnRules{})
            continue;
        // arg() with several strings fills all the places in one pass, so a percent sign followed
        // by a digit inside a picture or default is not taken for a place. The second word has
        // three states: required, optional for a stored check that does not require a value, and
        // "-" when nothing is known.
        lines << QStringLiteral("%1: %2 %3 %4 %5 %6 %7")
                     .arg(QString::fromStdString(column.name),
                          QString::fromLatin1(
                              rules.required ? (*rules.required ? "required" : "optional") : "-"),
                          optionalText(rules.minimum), optionalText(rules.maximum),
                          optionalText(rules.defaultValue), optionalText(rules.picture),
                          optionalText(rules.lookup));
    }
    return lines;
}

QStringList describeReferences(const TableFacts& facts) {
    QStringList lines;
    for (const ReferenceFacts& reference : facts.references) {
        QStringList fields, tableFields;
        for (const std::string& field : reference.fields) fields << QString::fromStdString(field);
        // A missing list is looped over as an empty one here and shown as "?" below, so an unknown
        // field list cannot pass for one that is merely empty.
        for (const std::string& field : reference.tableFields.value_or(std::vector<std::string>{}))
            tableFields << QString::fromStdString(field);
        lines << QStringLiteral("%1 -> %2 [%3] update %4 delete %5")
                     .arg(fields.join(','), QString::fromStdString(reference.table),
                          reference.tableFields ? tableFields.join(',') : QStringLiteral("?"),
                          optionalText(reference.onUpdate), optionalText(reference.onDelete));
    }
    return lines;
}

// The facts of a Paradox table in the shape of expected-companions.json.
json companionJson(const TableFacts& facts) {
    // A missing value becomes null and not a left-out key, because the comparison with the
    // expected JSON is exact.
    const auto optional = [](const auto& value) { return value ? json(*value) : json(nullptr); };
    // Nothing below fills in "database", so it stays null and the expected file has to say the
    // same for these tables.
    json result = {{"indexes", json::array()},
                   {"fields", json::array()},
                   {"references", json::array()},
                   {"database", nullptr}};
    // Leaves out descendingFields, so the corpus comparison does not cover the direction of single
    // fields; readsIndexFiles() does.
    for (const IndexFacts& index : facts.indexes)
        result["indexes"].push_back({{"file", index.file},
                                     {"type", indexTypeName(index.type)},
                                     {"tag", optional(index.tag)},
                                     {"expression", optional(index.expression)},
                                     {"filter", optional(index.filter)},
                                     {"fields", optional(index.fields)},
                                     {"unique", index.unique},
                                     {"descending", index.descending},
                                     {"primary", index.primary},
                                     {"candidate", index.candidate}});
    // Lists all columns, also those without a check, unlike describeRules(). The lookup table is
    // not among the keys, so it is checked only by the fixtures.
    for (const ColumnFacts& column : facts.columns) {
        const ColumnRules& rules = *column.rules;
        result["fields"].push_back({{"name", column.name},
                                    {"longName", optional(rules.longName)},
                                    {"comment", optional(rules.comment)},
                                    {"default", optional(rules.defaultValue)},
                                    {"required", optional(rules.required)},
                                    {"minimum", optional(rules.minimum)},
                                    {"maximum", optional(rules.maximum)},
                                    {"picture", optional(rules.picture)},
                                    {"rule", optional(rules.rule)}});
    }
    for (const ReferenceFacts& reference : facts.references)
        result["references"].push_back({{"fields", reference.fields},
                                        {"table", reference.table},
                                        {"tableFields", optional(reference.tableFields)},
                                        {"onUpdate", optional(reference.onUpdate)},
                                        {"onDelete", optional(reference.onDelete)}});
    return result;
}

// The path comes from a macro that the build has to define as a string.
const std::filesystem::path Corpus = TABULIX_CORPUS;

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data runs first and fills
// the rows, and its namesake is then called once for each row. Fixtures are made inside the tests,
// so rows share no files.
class ParadoxCompanionsTest : public QObject {
    Q_OBJECT

private slots:
    // Every stored form against the text a report gives for it.
    void decodesStoredValues_data() {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");  // "-" for nothing
        // Copies the bytes into the row, so the temporaries passed in may go. The text is UTF-8
        // because one expected result holds a replacement character.
        const auto row = [](const char* name, int type, const Bytes& bytes, const char* text) {
            QTest::newRow(name) << type
                                << QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()))
                                << QString::fromUtf8(text);
        };
        row("short", PB::Short, storedShort(300), "300");
        row("short negative", PB::Short, storedShort(-2), "-2");
        row("short zero", PB::Short, storedShort(0), "0");
        // Two zero bytes would be -32768 by arithmetic; they mean that no value is stored.
        row("short blank", PB::Short, {0, 0}, "-");
        row("short cut", PB::Short, {0x80}, "-");
        row("long", PB::Long, storedLong(2000000000), "2000000000");
        row("long negative", PB::Long, storedLong(-70000), "-70000");
        row("autoincrement", PB::AutoIncrement, storedLong(5), "5");
        row("number", PB::Number, storedDouble(1900), "1900");
        // 0.1 has no exact binary form. The text has to be the shortest one that reads back as the
        // same number, not a long run of digits.
        row("number shortest", PB::Number, storedDouble(0.1), "0.1");
        row("number negative", PB::Number, storedDouble(-2.5), "-2.5");
        row("number zero", PB::Number, storedDouble(0), "0");
        row("number blank", PB::Number, Bytes(8, 0), "-");
        // The bytes are complete but hold no number that could be shown, so no text is given.
        row("number not finite", PB::Number, storedDouble(std::numeric_limits<double>::infinity()),
            "-");
        row("money", PB::Money, storedDouble(19.99), "19.99");
        row("date", PB::Date, storedLong(dayNumber(2024, 2, 29)), "2024-02-29");
        row("first date", PB::Date, storedLong(1), "0001-01-01");
        row("last date", PB::Date, storedLong(dayNumber(9999, 12, 31)), "9999-12-31");
        // One day past the last date that fits a four-digit year.
        row("date after 9999", PB::Date, storedLong(dayNumber(9999, 12, 31) + 1), "-");
        row("date before day 1", PB::Date, storedLong(-5), "-");
        // 47109250 milliseconds after midnight. The last 250 are dropped, not rounded.
        row("time", PB::Time, storedLong(((13 * 60 + 5) * 60 + 9) * 1000 + 250), "13:05:09");
        // 86400000 is the length of a whole day, the first value that is no longer a time of day.
        row("time past midnight", PB::Time, storedLong(86400000), "-");
        // Milliseconds counted with the day number as whole days: the day times 86400000 plus the
        // time of day. The result is a double, not a 32-bit number as for dates and times.
        row("timestamp", PB::Timestamp,
            storedDouble(dayNumber(1999, 12, 31) * 86400000.0 + 23 * 3600000.0 + 59 * 60000.0),
            "1999-12-31T23:59:00");
        // 1000 ms is less than one day, which gives day 0, while the calendar starts at day 1.
        row("timestamp before day 1", PB::Timestamp, storedDouble(1000), "-");
        row("logical true", PB::Logical, {0x81}, "true");
        row("logical false", PB::Logical, {0x80}, "false");
        // Only 0x80 and 0x81 stand for a truth value here; another byte gives nothing instead of
        // counting as true.
        row("logical other", PB::Logical, {0x82}, "-");
        // The first zero ends the text, so the x behind it must not appear.
        row("alpha", PB::Alpha, {'A', 'b', 0, 'x'}, "Ab");
        // A control byte is replaced by U+FFFD, in UTF-8 EF BF BD. The literal is split because a
        // "b" directly after \xBD would be read as a further hex digit.
        row("alpha control bytes", PB::Alpha, {'A', 0x1B, 'b'},
            "A\xEF\xBF\xBD"
            "b");
        row("bcd", PB::Bcd, storedBcd(true, 2, "00000000000000000000000000001234"), "12.34");
        // The digits 150 with 2 places are -1.50, and the closing zero is dropped.
        row("bcd negative", PB::Bcd, storedBcd(false, 2, "00000000000000000000000000000150"),
            "-1.5");
        row("bcd whole", PB::Bcd, storedBcd(true, 0, "00000000000000000000000000000042"), "42");
        // The places do not show in a zero: "0", not "0.0000".
        row("bcd zero", PB::Bcd, storedBcd(true, 4, "00000000000000000000000000000000"), "0");
        row("bcd blank", PB::Bcd, Bytes(17, 0), "-");
        // The first half-byte is 0xA, which is no decimal digit. The lead byte marks the value as
        // positive, so the digits are not turned over first.
        row("bcd bad digit", PB::Bcd,
            Bytes{0xC2, 0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "-");
        row("bcd cut", PB::Bcd, Bytes{0xC2, 0x00}, "-");
        row("bytes", PB::Bytes, {1, 2, 3}, "-");
        row("memo", PB::Memo, Bytes(11, 1), "-");
    }
    void decodesStoredValues() {
        QFETCH(int, typeCode);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const NameDecoder decoder(CodePageFacts{"CP1252", CodePageSource::LanguageDriver});
        const auto text =
            paradoxValueText(static_cast<std::uint8_t>(typeCode),
                             {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size())},
                             decoder);
        QCOMPARE(text ? QString::fromStdString(*text) : QStringLiteral("-"), expected);
    }

    // Index files beside keyedTable(): what the facts list and which warnings they raise.
    void readsIndexFiles_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QStringList>("indexes");
        QTest::addColumn<QStringList>("warnings");
        const auto bytes = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()),
                              static_cast<qsizetype>(b.size()));
        };
        const QByteArray primary = bytes(primaryIndexOf({{PB::Long, 4}}).build());
        const QByteArray byName = bytes(secondaryIndex({{PB::Alpha, 20, "Name"}}));
        // Also used beside indexes on Count and Born, where no warning is expected either, so the
        // fields named in the tree half need not match.
        const QByteArray tree = bytes(PB().fileType(4).field(PB::Alpha, 20, "").build());

        QTest::newRow("primary index")
            << QStringList{"T.PX"} << QList{primary} << QStringList{"T.PX px - [Id] unique primary"}
            << QStringList{};
        QTest::newRow("single-field index with its tree")
            << QStringList{"T.PX", "T.X02", "T.Y02"} << QList{primary, byName, tree}
            << QStringList{"T.PX px - [Id] unique primary", "T.X02 xnn - [Name] A"}
            << QStringList{};
        // The companions are in lower case beside T.DB and must still be found; the facts keep the
        // name as it is on disk. One ascending field is enough for the index as a whole not to
        // count as descending.
        QTest::newRow("composite index, named, one field descending")
            << QStringList{"t.xg0", "t.yg0"}
            << QList{bytes(secondaryIndex({{PB::Short, 2, "Count"}, {PB::Date, 4, "Born"}},
                                          {false, true}, "by count")),
                     tree}
            << QStringList{"t.xg0 xgn by count [Count,Born] AD"} << QStringList{};
        // With all fields descending, the index as a whole is reported as descending too, besides
        // the letters.
        QTest::newRow("descending in every field")
            << QStringList{"T.XG1", "T.YG1"}
            << QList{bytes(secondaryIndex({{PB::Short, 2, "Count"}, {PB::Date, 4, "Born"}},
                                          {true, true}, "down")),
                     tree}
            << QStringList{"T.XG1 xgn down [Count,Born] descending DD"} << QStringList{};
        {
            Bytes flagged = secondaryIndex({{PB::Alpha, 20, "Name"}});
            flagged.at(IndexFlagsOffset) = 0x31;  // version 7: unique, descending
            // Only the flag byte was changed and not the field numbers, so the index is descending
            // while its field still reads A. The two come from different places in the header.
            QTest::newRow("version 7 flags")
                << QStringList{"T.X02", "T.Y02"} << QList{bytes(flagged), tree}
                << QStringList{"T.X02 xnn - [Name] unique descending A"} << QStringList{};
        }
        QTest::newRow("version 3 index has no field directions")
            << QStringList{"T.X02", "T.Y02"}
            << QList{bytes(secondaryIndex({{PB::Alpha, 20, "Name"}}, {}, {}, PB::Version30)), tree}
            << QStringList{"T.X02 xnn - [Name]"} << QStringList{};
        // The files are written out of order on purpose, with a tree half first, so the sorted
        // result cannot come from the order in which they were made.
        QTest::newRow("in file-name order, the tree halves not listed")
            << QStringList{"T.Y02", "T.XG0", "T.X02", "T.PX", "T.YG0"}
            << QList{tree, bytes(secondaryIndex({{PB::Short, 2, "Count"}}, {}, "c")), byName,
                     primary, tree}
            << QStringList{"T.PX px - [Id] unique primary", "T.X02 xnn - [Name] A",
                           "T.XG0 xgn c [Count] A"}
            << QStringList{};

        // The half with the fields can still be read, so the index is listed along with the
        // warning. A tree half alone, in the next row, has nothing to list.
        QTest::newRow("without its tree half")
            << QStringList{"T.X02"} << QList{byName} << QStringList{"T.X02 xnn - [Name] A"}
            << QStringList{"index-unreadable"};
        QTest::newRow("tree half alone") << QStringList{"T.Y03"} << QList{tree} << QStringList{}
                                         << QStringList{"index-unreadable"};
        QTest::newRow("primary index cut short")
            << QStringList{"T.PX"} << QList{primary.left(0x40)} << QStringList{}
            << QStringList{"index-unreadable"};
        QTest::newRow("primary index header past its end")
            << QStringList{"T.PX"} << QList{primary.left(0x100)} << QStringList{}
            << QStringList{"index-unreadable"};
        QTest::newRow("unknown version")
            << QStringList{"T.PX"}
            << QList{bytes(primaryIndexOf({{PB::Long, 4}}).version(0x0D).build())} << QStringList{}
            << QStringList{"index-unreadable"};
        // Raises a single warning: the file is turned down for what it is, and the missing T.Y02
        // is not reported on top.
        QTest::newRow("a table named as an index")
            << QStringList{"T.X02"} << QList{bytes(keyedTable().build())} << QStringList{}
            << QStringList{"index-unreadable"};
        QTest::newRow("impossible field count")
            << QStringList{"T.X02", "T.Y02"}
            << QList{bytes(PB().fileType(5).field(PB::Alpha, 20, "Name").fieldCount(0).build()),
                     tree}
            << QStringList{} << QStringList{"index-unreadable"};
        {
            Bytes unterminated = secondaryIndex({{PB::Alpha, 20, "Name"}});
            unterminated.resize(PB().fileType(5).field(PB::Alpha, 20, "Name").namesOffset() + 3);
            // Sets the header length at offset 2 to the shortened size. Otherwise the file would
            // already fail because its header runs past the end, and the names would not be
            // reached.
            put16(unterminated, 2, static_cast<std::uint16_t>(unterminated.size()));
            QTest::newRow("names run past the header")
                << QStringList{"T.X02", "T.Y02"} << QList{bytes(unterminated), tree}
                << QStringList{} << QStringList{"index-unreadable"};
        }

        QTest::newRow("primary index of another key")
            << QStringList{"T.PX"} << QList{bytes(primaryIndexOf({{PB::Alpha, 10}}).build())}
            << QStringList{} << QStringList{"index-foreign"};
        // The first field agrees with the table's key, so the reader must compare the number of
        // key fields as well.
        QTest::newRow("primary index of a longer key")
            << QStringList{"T.PX"}
            << QList{bytes(primaryIndexOf({{PB::Long, 4}, {PB::Alpha, 20}}).build())}
            << QStringList{} << QStringList{"index-foreign"};
        QTest::newRow("secondary index on a field the table lacks")
            << QStringList{"T.X02", "T.Y02"}
            << QList{bytes(secondaryIndex({{PB::Alpha, 20, "Nom"}})), tree} << QStringList{}
            << QStringList{"index-foreign"};
        // The name exists in the table, but the length is 30 and not 20: name, type and length
        // have to agree.
        QTest::newRow("secondary index on a field of another type")
            << QStringList{"T.X02", "T.Y02"}
            << QList{bytes(secondaryIndex({{PB::Alpha, 30, "Name"}})), tree} << QStringList{}
            << QStringList{"index-foreign"};
        {
            // Name is a proper field of the table, but the key that follows is Code and not Id.
            // The trailing key fields must therefore be compared too.
            PB otherKey = PB().fileType(5)
                              .field(PB::Alpha, 20, "Name")
                              .field(PB::Long, 4, "Code")
                              .field(PB::Short, 2, "Blk Num");
            QTest::newRow("secondary index of a table keyed otherwise")
                << QStringList{"T.X02", "T.Y02"} << QList{bytes(otherKey.build()), tree}
                << QStringList{} << QStringList{"index-foreign"};
        }
    }
    void readsIndexFiles() {
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, files);
        QFETCH(QStringList, indexes);
        QFETCH(QStringList, warnings);
        const FolderWithTable folder;
        // names and files run in parallel, so a row needs as many contents as names.
        for (qsizetype i = 0; i < names.size(); ++i)
            folder.write(names[i].toStdString(), Bytes(files[i].begin(), files[i].end()));
        const TableFacts facts = folder.open();
        QCOMPARE(describeIndexes(facts), indexes);
        QCOMPARE(warningCodes(facts), warnings);
        for (const TableWarning& warning : facts.warnings)
            QVERIFY2(warning.message.find("T.") != std::string::npos ||
                         warning.message.find("t.") != std::string::npos,
                     warning.message.c_str());  // the message names the file
    }

    // A table without a key: its secondary indexes end in the row locator, not a key.
    void readsIndexesOfATableWithoutKey() {
        const FolderWithTable folder(PB().field(PB::Alpha, 10, "Code").field(PB::Long, 4, "N"), "u.db");
        // File type 3 ends in Tup No, Blk Num and Tup Offset, where an index of a keyed table has
        // the key. Those three must not show up among the indexed fields, so just N is expected.
        folder.write("u.x02", PB().fileType(3)
                                  .field(PB::Long, 4, "N")
                                  .field(PB::Long, 4, "Tup No")
                                  .field(PB::Short, 2, "Blk Num")
                                  .field(PB::Short, 2, "Tup Offset")
                                  .build());
        folder.write("u.y02", PB().fileType(4).field(PB::Long, 4, "").build());
        folder.write("u.px", primaryIndexOf({{PB::Alpha, 10}}).build());
        const TableFacts facts = folder.open();
        QCOMPARE(describeIndexes(facts), QStringList{"u.x02 xnn - [N] A"});
        QCOMPARE(warningCodes(facts), QStringList{"index-foreign"});  // the .px: no key to hold
    }

    // Validity-check files beside keyedTable().
    void readsValidityChecks_data() {
        QTest::addColumn<QByteArray>("val");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QStringList>("warnings");
        const auto bytes = [](const ValFile& v) {
            const Bytes b = v.build();
            return QByteArray(reinterpret_cast<const char*>(b.data()),
                              static_cast<qsizetype>(b.size()));
        };
        ValFile every;
        every.footerTypes = keyedTableTypes();
        // The members are field, required, lookup, minimum, maximum, default and picture. Values
        // have the full stored length: the default of Name is padded to 20 bytes, since the next
        // part starts right after it. The maximum of Amount is 100000 with 2 places, shown as
        // 1000.
        every.rules = {
            {0, true, {}, storedLong(1), storedLong(999), {}, {}},
            {1,
             false,
             "CODES.DB",
             {},
             {},
             {'n', '/', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
             "&*?"},
            {2, false, {}, storedShort(-5), {}, storedShort(3), {}},
            {3, false, {}, storedDouble(0), storedDouble(99.95), {}, {}},
            {4, false, {}, {}, {}, storedDouble(0.25), {}},
            {5,
             true,
             {},
             storedLong(dayNumber(1900, 1, 1)),
             storedLong(dayNumber(2099, 12, 31)),
             {},
             {}},
            {6, false, {}, storedLong(8 * 3600000), storedLong(18 * 3600000), {}, {}},
            {7,
             false,
             {},
             {},
             {},
             storedDouble(dayNumber(2000, 1, 1) * 86400000.0 + 12 * 3600000.0),
             {}},
            {8, false, {}, {}, {}, {0x81}, {}},
            {9,
             false,
             {},
             storedBcd(true, 2, "00000000000000000000000000000000"),
             storedBcd(true, 2, "00000000000000000000000000100000"),
             {},
             {}},
        };
        const QStringList everyRule{"Id: required 1 999 - - -",
                                    "Name: optional - - n/a &*? CODES.DB",
                                    "Count: optional -5 - 3 - -",
                                    "Price: optional 0 99.95 - - -",
                                    "Ratio: optional - - 0.25 - -",
                                    "Born: required 1900-01-01 2099-12-31 - - -",
                                    "At: optional 08:00:00 18:00:00 - - -",
                                    "Stamp: optional - - 2000-01-01T12:00:00 - -",
                                    "Flag: optional - - true - -",
                                    "Amount: optional 0 1000 - - -"};
        QTest::newRow("every kind of value") << bytes(every) << everyRule << QStringList{};
        ValFile stale = every;
        // One less than the count in the table. A mismatch adds a warning but does not hide the
        // rules, so the expected list stays the same.
        stale.changeCount = TableChangeCount - 1;
        QTest::newRow("stale, still shown")
            << bytes(stale) << everyRule << QStringList{"val-stale"};

        // Without a footer the length of a value can come only from the table: Count is a Short,
        // so its default takes 2 bytes and the picture starts after them.
        ValFile old;
        old.version = 1;
        old.rules = {{2, false, {}, {}, {}, storedShort(1), "###"}, {8, true, {}, {}, {}, {}, {}}};
        QTest::newRow("paradox 3 file: the table's types, no footer")
            << bytes(old) << QStringList{"Count: optional - - 1 ### -", "Flag: required - - - - -"}
            << QStringList{};

        QTest::newRow("too short")
            << bytes(every).left(0x20) << QStringList{} << QStringList{"index-unreadable"};
        // Everything but the version byte is intact, so this shows that the version is checked
        // before any rule is taken over.
        QByteArray badVersion = bytes(every);
        badVersion[1] = 0x20;
        QTest::newRow("unknown version")
            << badVersion << QStringList{} << QStringList{"index-unreadable"};
        ValFile cut = old;
        QByteArray cutBytes = bytes(cut);
        // The second record is just its fixed 28 bytes, of which 18 are left. The first one is
        // whole and stays in the facts.
        QTest::newRow("last record cut: the first kept")
            << cutBytes.left(cutBytes.size() - 10) << QStringList{"Count: optional - - 1 ### -"}
            << QStringList{"index-unreadable"};
        ValFile tooFar = old;
        // Counted from 0, the ten fields end at 9, so 40 has no column. The record before it is
        // kept.
        tooFar.rules = {{2, true, {}, {}, {}, {}, {}}, {40, true, {}, {}, {}, {}, {}}};
        QTest::newRow("record for a field the table lacks")
            << bytes(tooFar) << QStringList{"Count: required - - - - -"}
            << QStringList{"index-unreadable"};
        ValFile noFooter = every;
        QByteArray noFooterBytes = bytes(noFooter);
        // 0x0C is the high byte of the offset stored at 0x09, which becomes at least 0x7F000000.
        // The rules come before the footer and the table's own types are the same, so they can all
        // still be read.
        noFooterBytes[0x0C] = '\x7F';  // the footer offset points far past the end
        QTest::newRow("footer past the end: the table's types")
            << noFooterBytes << everyRule << QStringList{"index-unreadable"};
    }
    void readsValidityChecks() {
        QFETCH(QByteArray, val);
        QFETCH(QStringList, rules);
        QFETCH(QStringList, warnings);
        const FolderWithTable folder;
        folder.write("T.VAL", Bytes(val.begin(), val.end()));
        const TableFacts facts = folder.open();
        QCOMPARE(describeRules(facts), rules);
        QCOMPARE(warningCodes(facts), warnings);
    }

    // References name the master's fields as its own header names them, when it is there.
    void readsReferences_data() {
        QTest::addColumn<bool>("masterPresent");
        QTest::addColumn<QStringList>("references");
        QTest::addColumn<QStringList>("warnings");
        // The file on disk is Master.DB while the references say master.db and MASTER.DB: it has
        // to be found whatever the case, and the facts show the name as stored.
        QTest::newRow("master beside the table")
            << true
            << QStringList{"Count,Born -> master.db [Code,Day] update cascade delete -",
                           "Id -> MASTER.DB [Code] update restrict delete -"}
            << QStringList{};
        // A missing master is no damage: no warning, only "?" in place of its field names.
        QTest::newRow("master missing")
            << false
            << QStringList{"Count,Born -> master.db [?] update cascade delete -",
                           "Id -> MASTER.DB [?] update restrict delete -"}
            << QStringList{};
    }
    void readsReferences() {
        QFETCH(bool, masterPresent);
        QFETCH(QStringList, references);
        QFETCH(QStringList, warnings);
        const FolderWithTable folder;
        if (masterPresent)
            folder.write("Master.DB", tableBytes(PB().fileType(PB::KeyedTable)
                                                     .keyFieldCount(2)
                                                     .field(PB::Short, 2, "Code")
                                                     .field(PB::Date, 4, "Day")));
        ValFile val;
        val.footerTypes = keyedTableTypes();
        // The first link joins fields 3 and 6 (Count, Born) to fields 1 and 2 of the master (Code,
        // Day); the second joins Id to Code.
        val.references = {{"master.db", 1, {3, 6}, {1, 2}}, {"MASTER.DB", 0, {1}, {1}}};
        folder.write("T.VAL", val.build());
        const TableFacts facts = folder.open();
        QCOMPARE(describeReferences(facts), references);
        QCOMPARE(warningCodes(facts), warnings);
    }

    void warnsOfDamagedReferences() {
        const FolderWithTable folder;
        ValFile val;
        val.footerTypes = keyedTableTypes();
        // Only the first can be used. The second names field 77 of a table with ten, the third has
        // no master. Each bad one costs a warning, and neither may take the good one with it.
        val.references = {{"A.DB", 1, {2}, {1}}, {"B.DB", 1, {77}, {1}}, {"", 1, {2}, {1}}};
        folder.write("T.VAL", val.build());
        const TableFacts facts = folder.open();
        QCOMPARE(describeReferences(facts),
                 QStringList{"Name -> A.DB [?] update cascade delete -"});
        QCOMPARE(warningCodes(facts), (QStringList{"index-unreadable", "index-unreadable"}));
    }

    // A validity file larger than any real one is named in a warning and not read at all.
    void leavesAnOversizedValidityFileUnread() {
        const FolderWithTable folder;
        ValFile val;
        val.rules = {{2, true, {}, {}, {}, {}, {}}};
        Bytes big = val.build();
        // One byte over 1 MiB, reached by adding zeros at the end. The front is still a proper
        // file, so only the size can be the reason to turn it down.
        big.resize((std::size_t{1} << 20) + 1, 0);
        folder.write("T.VAL", big);
        const TableFacts facts = folder.open();
        QCOMPARE(warningCodes(facts), QStringList{"index-unreadable"});
        QVERIFY(facts.warnings.front().message.find("T.VAL") != std::string::npos);
        // The rule for Count would appear here if the file had been read in spite of its size.
        QCOMPARE(describeRules(facts), QStringList{});
    }

    // A folder where a companion file should be: named in a warning, the table still read.
    void warnsOfCompanionsThatAreNoFiles() {
        const FolderWithTable folder;
        // A name can be found in the folder and still not be a file that can be read. Both cases
        // must end in a warning and not in an exception.
        std::filesystem::create_directory(folder.path("T.PX"));
        std::filesystem::create_directory(folder.path("T.VAL"));
        const TableFacts facts = folder.open();
        QCOMPARE(warningCodes(facts), (QStringList{"index-unreadable", "index-unreadable"}));
        QCOMPARE(facts.columns.size(), std::size_t{10});
        QVERIFY(facts.indexes.empty());
    }

    // Every prefix of an index and a validity file: the table still opens, and what cannot be
    // read is a warning.
    void survivesEveryTruncation() {
        const FolderWithTable folder;
        // Written once and left whole, so the index is not reported for a missing tree half.
        folder.write("T.YG0", PB().fileType(7).field(PB::Short, 2, "").build());
        const Bytes index =
            secondaryIndex({{PB::Short, 2, "Count"}, {PB::Date, 4, "Born"}}, {false, true}, "both");
        ValFile valFile;
        valFile.footerTypes = keyedTableTypes();
        valFile.rules = {{1, true, "CODES.DB", {}, {}, {}, "&&"},
                         {5, false, {}, storedLong(10), storedLong(20), {}, {}}};
        valFile.references = {{"A.DB", 1, {2}, {1}}};
        const Bytes val = valFile.build();
        // The name "both" has four letters and a closing zero, hence 5. Below this length some
        // part that the reader needs is missing.
        const std::size_t indexUsed = get16(index, RealHeaderSizeOffset) + 5;
        // Both files grow together, and the shorter one stays complete once length passes its
        // size. The bound is included, so the last round opens both whole.
        for (std::size_t length = 0; length <= std::max(indexUsed, val.size()); ++length) {
            Bytes indexPrefix(index.begin(), index.begin() + static_cast<std::ptrdiff_t>(
                                                                 std::min(length, index.size())));
            // Below 4 bytes the length field itself is not whole, and put16() would throw.
            if (indexPrefix.size() >= 4)  // a header length that fits, so the later checks run
                put16(indexPrefix, 2, static_cast<std::uint16_t>(indexPrefix.size()));
            folder.write("T.XG0", indexPrefix);
            folder.write("T.VAL",
                         Bytes(val.begin(), val.begin() + static_cast<std::ptrdiff_t>(
                                                              std::min(length, val.size()))));
            TableFacts facts;
            // An exception is turned into a failure that names the length, so the prefix that
            // caused it can be found.
            try {
                facts = folder.open();
            } catch (const std::exception& error) {
                QFAIL(qPrintable(QStringLiteral("length %1: %2").arg(length).arg(error.what())));
            }
            // From indexUsed on, nothing is asked of the result beyond opening. The prefixes of
            // T.VAL are likewise tested only for not throwing.
            if (length < indexUsed)
                QVERIFY2(facts.indexes.empty() && warningCodes(facts).contains("index-unreadable"),
                         qPrintable(QString::number(length)));
        }
    }

    // The real companion files of the corpus against what an independent reader found.
    void matchesTheCorpus_data() {
        QTest::addColumn<QString>("table");
        std::ifstream file(Corpus / "companions" / "expected-companions.json");
        // Skipping in the data slot skips the whole test, so a checkout without the samples does
        // not count as a failure.
        if (!file)
            QSKIP("no sample corpus beside the worktree");
        const json expected = json::parse(file);
        bool any = false;
        for (const auto& [table, facts] : expected.items()) {
            const std::string extension = std::filesystem::path(table).extension().string();
            // The extension picks out the Paradox tables, whatever other tables the expectations
            // list.
            if (extension == ".db" || extension == ".DB") {
                QTest::newRow(table.c_str()) << QString::fromStdString(table);
                any = true;
            }
        }
        // The repository's tests/data holds no Paradox companion files: their licences keep
        // them out.
        if (!any)
            QSKIP("no Paradox companion files here: the shared corpus holds them");
    }
    void matchesTheCorpus() {
        QFETCH(QString, table);
        std::ifstream file(Corpus / "companions" / "expected-companions.json");
        // at() throws if the table is not listed, but the rows were made from the keys of this
        // same file.
        json expected = json::parse(file).at(table.toStdString());
        // C.DB refers to B.db, which is not in the corpus: its file stores the master's field
        // only by position, so there is no name to give.
        if (table == "paradoxdriver/joins/C.DB")
            expected["references"][1]["tableFields"] = nullptr;
        const TableFacts facts = openTable((Corpus / "companions" / table.toStdString()).string());
        const json actual = companionJson(facts);
        // Compared one key at a time, so a failure prints the part that differs and not the whole
        // result.
        for (const char* key : {"indexes", "fields", "references", "database"})
            QVERIFY2(actual[key] == expected[key],
                     qPrintable(QStringLiteral("%1: got %2\nexpected %3")
                                    .arg(key, QString::fromStdString(actual[key].dump()),
                                         QString::fromStdString(expected[key].dump()))));
        // Real files must be accepted without complaint about an index or a stale validity file.
        // Warnings of other kinds are let through.
        for (const TableWarning& warning : facts.warnings)
            QVERIFY2(warning.code.starts_with("index-") == false && warning.code != "val-stale",
                     warning.message.c_str());
    }
};

// Runs the tests without a GUI application, so no display is needed. The .moc file has to be
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ParadoxCompanionsTest)
#include "tst_paradoxcompanions.moc"
