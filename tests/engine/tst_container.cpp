// The Visual FoxPro database container and the dBASE level 7 field properties: byte-built
// containers for each fault and warning, the resolution of a table's backlink, keys and
// relations, a truncation sweep, the size bound, and every real table of the companion corpus
// checked against what an independent reader found in it.
#include <QtTest>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "DbfBuilder.h"
#include "EngineError.h"
#include "Table.h"
#include "xbase/ContainerCache.h"
#include "xbase/DatabaseContainer.h"
#include "xbase/Dbase7Properties.h"
#include "xbase/DbfHeader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

// The length is passed along because a view need not end in a zero byte. The bytes are read as
// UTF-8.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Makes a copy, so the result stays valid after the given bytes are gone. The cast changes only
// how a byte is typed, not its bits.
QByteArray bytesOf(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Bytes above 0x7F keep their bits on the way from char to unsigned: a char holding -1 becomes
// 0xFF.
Bytes toBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// Stream buffer iterators take the bytes raw, blanks and line breaks included. A file that cannot
// be opened gives an empty result, not an error.
Bytes readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Creates the folders on the way and replaces a file already there. A failure ends the whole run
// through qFatal: a QVERIFY in a helper would return from the helper alone, and the test would go
// on without its fixture.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a fixture");
}

// Lowest byte first, as the table's numbers and the property lengths are stored: 300 is 0x12C and
// becomes 2C 01 00 00.
std::string littleEndian32(std::int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Highest byte first, as the memo file stores its own numbers: 64 becomes 00 00 00 40. Mixing the
// two orders up would turn a small length into a huge one.
std::string bigEndian32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

// Fills with blanks to the width and cuts what is longer, so a column always takes its exact share
// of the record: "Table" at width 10 gets five blanks.
std::string padded(std::string value, std::size_t width) {
    value.resize(width, ' ');
    return value;
}

// Property ids of the container's PROPERTY memo.
enum Property : std::uint8_t {
    // On a table object: its file, relative to the container and with backslashes where it lies in
    // a folder. It is what the fixtures' tables are found by.
    Path = 1,
    Comment = 7,
    Rule = 9,
    Default = 11,
    // On a relation object, together with ParentTable and ParentTag: the index tag of the table
    // that refers, the name of the table referred to, and that table's tag.
    ChildTag = 13,
    // On an index object: one byte, 1 for a candidate key and 0 for an ordinary index.
    Unique = 17,
    ParentTable = 18,
    ParentTag = 19,
    // On a table object: the name of the tag that is its primary key. The index object of that
    // name carries no mark of being primary itself.
    PrimaryKey = 20,
    // Written into one fixture to show that a property the reader has no use for does not end up
    // among the column's rules.
    Caption = 56,
};

// One row of the container table. Rows form a tree through their ids: columns, indexes and
// relations hang below their table, and tables below the database.
struct Object {
    std::int32_t id;
    // The id of the row this one belongs to. The database row names itself, 1 and 1.
    std::int32_t parent;
    std::string type;
    std::string name;
    std::vector<std::pair<std::uint8_t, std::string>> properties;  // text values end in NUL
    std::string riInfo;
    // Comes last and has a default so that the initialisers of live rows can leave it out.
    bool deleted = false;
};

// A container as a Visual FoxPro database writes it: the .dbc table and its .dct memo, one
// memo entry per object that has properties.
class ContainerBuilder {
public:
    // Memo entries begin on multiples of this size, and rows refer to them by block number. It
    // must stay below 256, since dct() writes it into a single byte.
    static constexpr std::uint32_t BlockSize = 64;
    // The 512 bytes of the memo's header take 8 blocks of 64, so the first entry is block 8.
    static constexpr std::uint32_t MemoHeaderBlocks = 512 / BlockSize;

    // The order of the calls is the order of the rows. Both dct() and dbc() walk the same list,
    // which is what makes the block numbers in the rows agree with the places of the entries.
    ContainerBuilder& add(Object object) {
        m_objects.push_back(std::move(object));
        return *this;
    }
    ContainerBuilder& tableFlags(std::uint8_t flags) {
        m_flags = flags;
        return *this;
    }

    // Builds the memo: a 512-byte header, then one entry for each object with properties. An entry
    // is a type and a length, both big-endian, followed by its properties and zeros up to the next
    // block.
    Bytes dct() const {
        std::string memo(512, '\0');
        for (const Object& object : m_objects) {
            // dbc() skips by the same test. Were one of them to give an empty object an entry,
            // every later row would point at the wrong block.
            if (object.properties.empty())
                continue;
            std::string data;
            for (const auto& [id, value] : object.properties) {
                // A property's length counts its own 7 leading bytes: 4 of length, 2 fixed ones
                // and the id. The text "pk" with its closing zero is 3 bytes, so 10 is written.
                data += littleEndian32(static_cast<std::int32_t>(value.size() + 7));
                // The count of 2 is needed because the second byte is zero, where a plain literal
                // would end.
                data += std::string("\x01\x00", 2);
                data += static_cast<char>(id);
                data += value;
            }
            // Type 1 marks a text entry. The length covers the properties alone, without these 8
            // leading bytes and without the filling behind.
            memo += bigEndian32(1) + bigEndian32(static_cast<std::uint32_t>(data.size())) + data;
            // Rounds up to whole blocks. The shop's ORDERS entry has 63 bytes of properties and 8
            // before them: 512 + 71 = 583 becomes 640, so the entry takes blocks 8 and 9 and the
            // next begins at block 10.
            memo.resize((memo.size() + BlockSize - 1) / BlockSize * BlockSize, '\0');
        }
        // The header opens with the number of the next free block, known only once all entries are
        // in place.
        const std::string next = bigEndian32(static_cast<std::uint32_t>(memo.size() / BlockSize));
        memo.replace(0, 4, next);
        // The block size sits in bytes 6 and 7, high byte first. Left at zero, the memo would be
        // refused for having no block size.
        memo[6] = 0;
        memo[7] = static_cast<char>(BlockSize);
        return Bytes(memo.begin(), memo.end());
    }

    // Builds the table with one record per object. It works out the memo's block numbers by itself
    // instead of asking dct(), so a change to the layout of an entry has to be made in both.
    Bytes dbc() const {
        DbfBuilder table;
        table.version(DbfBuilder::VisualFoxPro)
            .tableFlags(m_flags)
            .languageDriver(0x03)
            .field("OBJECTID", 'I', 4, 0, DbfBuilder::BinaryColumn)
            .field("PARENTID", 'I', 4, 0, DbfBuilder::BinaryColumn)
            .field("OBJECTTYPE", 'C', 10)
            .field("OBJECTNAME", 'C', 128)
            .field("PROPERTY", 'M', 4, 0, DbfBuilder::BinaryColumn)
            .field("CODE", 'M', 4, 0, DbfBuilder::BinaryColumn)
            .field("RIINFO", 'C', 6)
            .field("USER", 'M', 4);
        // Counts blocks just as dct() lays them out, starting behind the memo's header.
        std::uint32_t block = MemoHeaderBlocks;
        for (const Object& object : m_objects) {
            // Block 0 is the header's, so a 0 in PROPERTY can stand for "no entry".
            std::uint32_t memo = 0;
            if (!object.properties.empty()) {
                memo = block;
                // The 8 bytes of the entry's own type and length come first; each property then
                // adds its value and 7 bytes.
                std::size_t size = 8;
                for (const auto& property : object.properties) size += property.second.size() + 7;
                // The same rounding up as in dct(): 71 bytes count as 2 blocks, which moves the
                // next entry from block 8 to block 10.
                block += static_cast<std::uint32_t>((size + BlockSize - 1) / BlockSize);
            }
            // The values in the order of the columns, each at its exact width, 164 bytes together.
            // CODE and USER are four zero bytes: no memo entry.
            table.addRecord(littleEndian32(object.id) + littleEndian32(object.parent) +
                            padded(object.type, 10) + padded(object.name, 128) +
                            littleEndian32(static_cast<std::int32_t>(memo)) + std::string(4, '\0') +
                            padded(object.riInfo, 6) + std::string(4, '\0'));
        }
        Bytes bytes = table.build();
        // The widths of the eight columns, 4 + 4 + 10 + 128 + 4 + 4 + 6 + 4 = 164, and one byte
        // before them for the deletion mark. A changed column above has to be counted here too.
        constexpr std::size_t RecordLength = 165;
        for (std::size_t i = 0; i < m_objects.size(); ++i) {
            // A deleted row stays in the file and is told by an asterisk in the first byte of its
            // record. It is set in the finished bytes, once the length of the header is known.
            if (m_objects[i].deleted)
                bytes[table.headerBytes() + i * RecordLength] = '*';
        }
        return bytes;
    }

private:
    std::vector<Object> m_objects;
    std::uint8_t m_flags = 0x07;  // structural index, memo, database
};

// The closing zero is part of the value, and so of the length that is written for it.
std::pair<std::uint8_t, std::string> textProperty(std::uint8_t id, const std::string& value) {
    return {id, value + '\0'};
}

// A flag is a single byte without a closing zero, its value being the whole of it.
std::pair<std::uint8_t, std::string> flagProperty(std::uint8_t id, bool set) {
    return {id, std::string(1, set ? '\x01' : '\0')};
}

// The container of a shop: ORDERS (orders.dbf) with two columns, a primary key, a candidate
// key and a relation to CUSTOMERS (customers.dbf); a deleted field row in between.
ContainerBuilder shopContainer() {
    // The numbers matter: the second one of each row is the id of its owner, so columns 3 to 5,
    // indexes 6 to 8 and both relations belong to table 2. Relation 2 leads from ORDERS to ORDERS
    // itself.
    ContainerBuilder container;
    container.add({1, 1, "Database", "Database", {}, {}})
        .add({2,
              1,
              "Table",
              "OrderLines",
              {flagProperty(2, true), textProperty(Path, "orders.dbf"),
               textProperty(PrimaryKey, "pk"), textProperty(Comment, "One line per order.")},
              {}})
        .add({3,
              2,
              "Field",
              "orderidentifier",
              {textProperty(Comment, "Unique\r\nnumber."), textProperty(Caption, "Order")},
              {}})
        .add({4, 2, "Field", "stale", {}, {}, true})
        .add({5,
              2,
              "Field",
              "customerid",
              {textProperty(Default, "\"ALFKI\""), textProperty(Rule, "!EMPTY(customerid)")},
              {}})
        .add({6, 2, "Index", "pk", {flagProperty(Unique, true)}, {}})
        .add({7, 2, "Index", "custid", {flagProperty(Unique, false)}, {}})
        .add({8, 2, "Index", "alt", {flagProperty(Unique, true)}, {}})
        .add({9,
              1,
              "Table",
              "Customers",
              {textProperty(Path, "sub\\CUSTOMERS.DBF"), textProperty(PrimaryKey, "cid")},
              {}})
        .add({10, 9, "Field", "customerid", {}, {}})
        .add({11,
              2,
              "Relation",
              "Relation 1",
              {textProperty(ChildTag, "custid"), textProperty(ParentTable, "customers"),
               textProperty(ParentTag, "cid")},
              "CRI"})
        .add({12,
              2,
              "Relation",
              "Relation 2",
              {textProperty(ChildTag, "alt"), textProperty(ParentTable, "OrderLines"),
               textProperty(ParentTag, "pk")},
              "IIR"});
    return container;
}

// The table that goes with shopContainer(): two columns for its two live field rows, in the same
// order. ORDERIDENT is the first ten letters of "orderidentifier", the long name that only the
// container knows. An empty backlink makes it a free table.
DbfBuilder shopTable(const std::string& backlink) {
    DbfBuilder table;
    table.version(DbfBuilder::VisualFoxPro)
        .languageDriver(0x03)
        .database(backlink)
        .field("ORDERIDENT", 'I', 4)
        .field("CUSTOMERID", 'C', 5);
    return table;
}

// A tag as an index reader would report it before any container is read: no key marks, no columns
// and no key length, unless the test adds them.
IndexFacts cdxTag(std::string tag, std::string expression) {
    IndexFacts index;
    index.file = "orders.cdx";
    index.type = IndexType::Cdx;
    index.tag = std::move(tag);
    index.expression = std::move(expression);
    return index;
}

// Lets the reader take bytes in memory for a file. The lambda keeps a reference and no copy, so
// the bytes must live as long as the result is used; a temporary is good for a single call at
// most.
ContainerFile fileOver(const Bytes& bytes) {
    return {[&bytes](std::uint64_t offset, std::size_t count) {
                // A read that begins at or past the end gives nothing. Without this, the start of
                // the range would lie behind its end.
                if (offset >= bytes.size())
                    return Bytes();
                // A read that runs over the end gives what there is: of 100 bytes, 20 asked for at
                // offset 90 give 10. Short answers are how the reader meets a cut file.
                const std::size_t end =
                    static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), offset + count));
                return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                             bytes.begin() + static_cast<std::ptrdiff_t>(end));
            },
            bytes.size()};
}

// Facts as they stand just before the container is read: columns from the table's header, and a
// database already marked as found.
TableFacts headerFacts(const Bytes& table) {
    TableFacts facts;
    (void)readDbfHeader(table, table.size(), DbfOptions{}, &facts);
    // Reading from bytes in memory skips the search for the file, so its outcome is put in by
    // hand. The two empty places are filled in by the reader.
    facts.database = DatabaseFacts{"shop.dbc", true, std::nullopt, std::nullopt};
    return facts;
}

// Codes alone, in the order they were raised, so a test of which warnings appear does not hang on
// their wording.
QStringList codesOf(const TableFacts& facts) {
    QStringList codes;
    for (const TableWarning& warning : facts.warnings) codes << text(warning.code);
    return codes;
}

// The whole way through the program's own table class. The facts are returned by value and outlive
// the table, which closes here.
TableFacts openTable(const QString& path) {
    TTable table;
    table.setTableName(QFile::encodeName(path).toStdString());
    table.setActive(true);
    return table.Facts();
}

// A dBASE level 7 table (CUSTNO, AMOUNT) whose header holds count child integrity rules, each
// naming parent and keyed by BYCUST here and CUSTID there.
Bytes level7WithRules(const QByteArray& parent, int count) {
    // Writes 16 bits, low byte first, over two bytes that must exist already: 300 becomes 2C 01.
    const auto u16At = [](QByteArray& bytes, int at, int value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    constexpr int RuleSize = 22;
    // Where the texts begin, counted from the start of this structure like every offset in it:
    // behind 16 leading bytes and 22 for each rule, so at 38 for one rule.
    const int data = 16 + RuleSize * count;
    QByteArray tail(data, '\0');
    // Byte 8 holds the number of rules and byte 10 where the first one begins.
    u16At(tail, 8, count);
    u16At(tail, 10, 16);
    // The texts stand once and all rules point at them, so the rules differ in nothing and name
    // one parent. The 14 is given because the literal has a zero byte in its middle.
    tail += parent + '\0' + QByteArray("BYCUST\0CUSTID\0", 14);
    for (int i = 0; i < count; ++i) {
        const int rule = 16 + RuleSize * i;
        tail[rule] = 8;  // this table is the child
        tail[rule + 1] = 1;
        // Each text is given as an offset and a length. For one rule with the parent CUSTOMER, the
        // name is at 38 with 8 bytes, BYCUST at 38 + 8 + 1 = 47 and CUSTID at 38 + 8 + 8 = 54. The
        // lengths leave out the closing zero.
        u16At(tail, rule + 7, data);
        u16At(tail, rule + 9, static_cast<int>(parent.size()));
        tail[rule + 12] = 1;
        u16At(tail, rule + 14, data + static_cast<int>(parent.size()) + 1);
        u16At(tail, rule + 16, 6);
        u16At(tail, rule + 18, data + static_cast<int>(parent.size()) + 8);
        u16At(tail, rule + 20, 6);
    }
    // The size of the whole structure, written last because the texts have to be in it: 61 bytes
    // in that example.
    u16At(tail, 14, static_cast<int>(tail.size()));
    DbfBuilder builder;
    builder.version(DbfBuilder::Level7)
        .field("CUSTNO", 'C', 8)
        .field("AMOUNT", 'N', 10)
        .headerTail(toBytes(tail));
    return builder.build();
}

// The shop's container with count relations of ORDERS to CUSTOMERS and as many table rows
// that no relation names.
ContainerBuilder crowdedContainer(int count) {
    ContainerBuilder container = shopContainer();
    // Starts well above the shop's own ids, 1 to 12, since a repeated id would give an object two
    // meanings.
    std::int32_t id = 100;
    for (int i = 0; i < count; ++i)
        container.add({id++, 1, "Table", "unrelated" + std::to_string(i), {}, {}});
    // The parent is written in capitals here and as "customers" in the shop's own relation, so
    // counting the reads of the parent also shows that the two spellings are taken for one table.
    for (int i = 0; i < count; ++i)
        container.add({id++,
                       2,
                       "Relation",
                       "Relation",
                       {textProperty(ChildTag, "custid"), textProperty(ParentTable, "CUSTOMERS"),
                        textProperty(ParentTag, "cid")},
                       "CR"});
    return container;
}

// The shop's container with a second table, COPY (copy.dbf), of ORDERS' two columns; its long
// name given, so that a container rewritten in place at the same size can be told apart.
ContainerBuilder twoTableContainer(const std::string& copyName) {
    // The copy name goes into a fixed-width column and into no memo entry. Containers that differ
    // in it alone have .dbc files of one size and can share one .dct.
    ContainerBuilder container = shopContainer();
    container.add({20, 1, "Table", copyName, {textProperty(Path, "copy.dbf")}, {}})
        .add({21, 20, "Field", "orderidentifier", {}, {}})
        .add({22, 20, "Field", "customerid", {}, {}});
    return container;
}

// The same as above, with a cache that the caller keeps between tables. It is set before the table
// is opened, because opening is what reads the container.
TableFacts openTable(const QString& path, ContainerCache& containers) {
    TTable table;
    table.setContainerCache(&containers);
    table.setTableName(QFile::encodeName(path).toStdString());
    table.setActive(true);
    return table.Facts();
}

// Modification times to the nanosecond, as the system compares them.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void setModified(const QString& path, std::filesystem::file_time_type time) {
    std::filesystem::last_write_time(fsPath(path), time);
}

std::filesystem::file_time_type modifiedOf(const QString& path) {
    return std::filesystem::last_write_time(fsPath(path));
}

// The macro is a literal joined to the rest as the source is compiled, so the folder is fixed by
// the build and not by where the test is run.
QString corpusFolder() {
    return QStringLiteral(TABULIX_CORPUS "/companions");
}

// A JSON value beside an optional text: null for nothing.
void compareText(const Json& expected, const std::optional<std::string>& actual,
                 const QString& what) {
    // Both sides are turned into text first, so that a mismatch can be reported with the two
    // values in it.
    const QString shown = actual ? text(*actual) : QStringLiteral("null");
    const QString wanted =
        expected.is_null() ? QStringLiteral("null") : text(expected.get<std::string>());
    // A failed check here leaves only this helper. It is recorded, and the caller goes on to its
    // next comparison.
    QVERIFY2(shown == wanted, qPrintable(what + ": " + shown + " != " + wanted));
}

void compareNames(const Json& expected, const std::optional<std::vector<std::string>>& actual,
                  const QString& what) {
    if (expected.is_string())
        return;  // "?": the independent reader could not decide
    QStringList shown, wanted;
    if (actual)
        for (const std::string& name : *actual) shown << text(name);
    if (!expected.is_null())
        for (const auto& name : expected) wanted << text(name.get<std::string>());
    // The lists alone do not settle it: an absent list and an empty one both show as nothing. The
    // second half tells them apart, null in the expectation meaning absent.
    QVERIFY2(shown == wanted && actual.has_value() == !expected.is_null(),
             qPrintable(what + ": " + shown.join(',') + " != " + wanted.join(',')));
}

void compareRules(const Json& expected, const TableFacts& facts) {
    // The counts are compared first, since the loop uses one index for both sides and would
    // otherwise run past the shorter one.
    QCOMPARE(facts.columns.size(), expected["fields"].size());
    for (std::size_t i = 0; i < facts.columns.size(); ++i) {
        // Relies on the rules being set for each column, as they are once a container or level 7
        // properties were looked for.
        const ColumnRules& rules = *facts.columns[i].rules;
        const Json& field = expected["fields"][i];
        const QString where = text(facts.columns[i].name);
        compareText(field["longName"], rules.longName, where + " longName");
        compareText(field["comment"], rules.comment, where + " comment");
        compareText(field["default"], rules.defaultValue, where + " default");
        compareText(field["rule"], rules.rule, where + " rule");
        compareText(field["minimum"], rules.minimum, where + " minimum");
        compareText(field["maximum"], rules.maximum, where + " maximum");
        // Compares only whether the facts say anything of a required value, not what they say.
        QCOMPARE(rules.required.has_value(), !field["required"].is_null());
    }
}

// References in the order the container lists them; with indexes, their columns too.
void compareReferences(const Json& expected, const TableFacts& facts, bool withColumns) {
    QCOMPARE(facts.references.size(), expected["references"].size());
    for (std::size_t i = 0; i < facts.references.size(); ++i) {
        const ReferenceFacts& reference = facts.references[i];
        const Json& wanted = expected["references"][i];
        QCOMPARE(text(reference.table), text(wanted["table"].get<std::string>()));
        compareText(wanted["onUpdate"], reference.onUpdate, "onUpdate");
        compareText(wanted["onDelete"], reference.onDelete, "onDelete");
        // A relation names index tags, and columns are reached through the tags. Without index
        // entries there is nothing to compare them with.
        if (withColumns) {
            // This list is a plain one and becomes a present optional on the way in, so a relation
            // without known columns must be [] in the expectation, not null.
            compareNames(wanted["fields"], reference.fields, "fields");
            compareNames(wanted["tableFields"], reference.tableFields, "tableFields");
        }
    }
}

// The index entries as an index reader gives them, before the container adds keys and the
// columns of long-name expressions.
std::vector<IndexFacts> indexesAsRead(const Json& expected) {
    std::vector<IndexFacts> indexes;
    for (const Json& entry : expected["indexes"]) {
        IndexFacts index;
        index.file = entry["file"].get<std::string>();
        // A type name that is not known ends the test here with an exception, instead of passing
        // on an index of the wrong kind.
        index.type = indexTypeNamed(entry["type"].get<std::string>()).value();
        // A null leaves the value unset, which is different from an empty text for the code that
        // looks tags up by name.
        if (!entry["tag"].is_null())
            index.tag = entry["tag"].get<std::string>();
        if (!entry["expression"].is_null())
            index.expression = entry["expression"].get<std::string>();
        indexes.push_back(std::move(index));
    }
    return indexes;
}

// Parsing throws when the file is missing, as the stream then gives no text at all. The data
// functions look for the file before they call this.
Json loadExpected() {
    std::ifstream file(corpusFolder().toStdString() + "/expected-companions.json");
    return Json::parse(file);
}

// shop.dbc -> shop.dct, SHOP.DBC -> SHOP.DCT.
QString memoPathOf(const QString& container) {
    // Cuts the last two letters and puts two others in their place, so "shop.d" stays as it is.
    // The case of the new ones follows the last letter of the container's name.
    return container.left(container.size() - 2) +
           (container.endsWith('C') ? QStringLiteral("CT") : QStringLiteral("ct"));
}

bool isLevel7(const QString& path) {
    QFile file(path);
    if (!path.endsWith(".dbf", Qt::CaseInsensitive))
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray first = file.read(1);
    // The low three bits of the first byte tell the level: 0x04 and 0x8C both give 4. An empty
    // file has no first byte and is no table of that level.
    return !first.isEmpty() && (first[0] & 0x07) == 0x04;
}

}  // namespace

// Two ways lead into the code under test. openTable() goes through files in a temporary folder and
// covers the search for the container; readDatabaseContainer() and readDbfHeader() are called on
// bytes in memory where only the reading matters. No state is kept between the slots.
class ContainerTest : public QObject {
    Q_OBJECT

private slots:
    // The first row is a table and container that agree; the others each change one part of it.
    // The bytes become files in the test below, where an empty .dct means that none is written and
    // a .dbc beginning with "->" is a link to make.
    void warnsOnlyWhereTheContainerFails_data() {
        QTest::addColumn<QByteArray>("backlink");
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QByteArray>("dct");
        QTest::addColumn<QString>("warning");  // code, then a fragment of its message
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("longName");

        const QByteArray dbc = bytesOf(shopContainer().dbc());
        const QByteArray dct = bytesOf(shopContainer().dct());
        QTest::newRow("listed with its columns")
            << QByteArray("shop.dbc") << dbc << dct << QString() << true << "OrderLines";
        QTest::newRow("free table")
            << QByteArray() << dbc << dct << QString() << false << QString();
        // A good shop.dbc still lies beside the table here. It must not be taken in place of the
        // one that the backlink names.
        QTest::newRow("no container")
            << QByteArray("gone.dbc") << dbc << dct << "database-missing where its backlink says"
            << false << QString();
        QTest::newRow("no memo") << QByteArray("shop.dbc") << dbc << QByteArray()
                                 << "database-unreadable memo file (.dct) is missing" << false
                                 << QString();

        ContainerBuilder other;
        // The container can be read but has no row for orders.dbf. It counts as found, while the
        // table gets no long name.
        other.add({1, 1, "Database", "Database", {}, {}})
            .add({2, 1, "Table", "Other", {textProperty(Path, "other.dbf")}, {}});
        QTest::newRow("not listed")
            << QByteArray("shop.dbc") << bytesOf(other.dbc()) << bytesOf(other.dct())
            << "database-mismatch does not list this table" << true << QString();

        ContainerBuilder wider = shopContainer();
        // A third live column against the table's two. The deleted row "stale" does not count, or
        // the message would speak of 4.
        wider.add({13, 2, "Field", "extra", {}, {}});
        QTest::newRow("another column count")
            << QByteArray("shop.dbc") << bytesOf(wider.dbc()) << bytesOf(wider.dct())
            << "database-mismatch lists 3 columns" << true << "OrderLines";

        ContainerBuilder plain = shopContainer();
        // 0x03 leaves out the bit 0x04, the one that marks a table as a database. Everything else
        // about the file is as in the good container.
        plain.tableFlags(0x03);
        QTest::newRow("a table, not a container")
            << QByteArray("shop.dbc") << bytesOf(plain.dbc()) << dct
            << "database-unreadable not a Visual FoxPro database container" << false << QString();
        // A public data publisher names its compressed tables .dbc.
        QTest::newRow("compressed data")
            << QByteArray("shop.dbc") << QByteArray("\x1f\x8b\x08\x00compressed", 14) << dct
            << "database-unreadable cannot be read" << false << QString();
        // A header of the full size with nothing but zeros, so it is the missing block size that
        // is met and not a short file.
        QTest::newRow("memo without block size")
            << QByteArray("shop.dbc") << dbc << QByteArray(512, '\0')
            << "database-unreadable no block size" << false << QString();
        // The container's own wording, not the table's, when it cannot be opened.
        QTest::newRow("a link that loops")
            << QByteArray("shop.dbc") << QByteArray("->shop.dbc") << dct
            << "database-unreadable the file's path has too many levels of symbolic links" << false
            << QString();
    }

    // A walk hands each table its folder's listing: the container and its memo are looked for
    // in it, not in a fresh listing of the folder for every table of a large folder.
    void looksForTheContainerInTheListingGiven_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("found");
        QTest::newRow("listed") << QStringList{"orders.dbf", "shop.dbc", "SHOP.DCT"} << true;
        QTest::newRow("left out of the listing") << QStringList{"orders.dbf"} << false;
    }

    // All three files are written for both rows and only the listing differs, so the outcome shows
    // which of the two was asked. The memo's name is in capitals to show that the listing is
    // searched without regard to case.
    void looksForTheContainerInTheListingGiven() {
        QFETCH(QStringList, listed);
        QFETCH(bool, found);
        QTemporaryDir folder;
        writeFile(folder.filePath("orders.dbf"), bytesOf(shopTable("shop.dbc").build()));
        writeFile(folder.filePath("shop.dbc"), bytesOf(shopContainer().dbc()));
        writeFile(folder.filePath("SHOP.DCT"), bytesOf(shopContainer().dct()));
        TableFolder held;
        for (const QString& name : listed) held.names.add(name.toStdString());
        held.names.sort();
        TTable table;
        // The table is handed the address and no copy. The listing is declared first and therefore
        // outlives it.
        table.setFolder(&held);
        table.setTableName(QFile::encodeName(folder.filePath("orders.dbf")).toStdString());
        table.setActive(true);
        // The backlink alone gives the table its database facts, whether or not the container
        // turns up.
        QVERIFY(table.Facts().database.has_value());
        QCOMPARE(table.Facts().database->found, found);
    }

    void warnsOnlyWhereTheContainerFails() {
        QFETCH(QByteArray, backlink);
        QFETCH(QByteArray, dbc);
        QFETCH(QByteArray, dct);
        QFETCH(QString, warning);
        QFETCH(bool, found);
        QFETCH(QString, longName);

        QTemporaryDir folder;
        writeFile(folder.filePath("orders.dbf"),
                  bytesOf(shopTable(backlink.toStdString()).build()));
        // The link is given the bare name "shop.dbc" as its target, which is its own name in that
        // folder. Following it never arrives at a file.
        if (dbc.startsWith("->"))
            QVERIFY(QFile::link(QString::fromLatin1(dbc.mid(2)), folder.filePath("shop.dbc")));
        else
            writeFile(folder.filePath("shop.dbc"), dbc);
        if (!dct.isEmpty())
            writeFile(folder.filePath("shop.dct"), dct);
        const TableFacts facts = openTable(folder.filePath("orders.dbf"));

        // A table has database facts exactly when its header holds a backlink.
        QCOMPARE(facts.database.has_value(), !backlink.isEmpty());
        if (!facts.database) {
            QVERIFY(facts.warnings.empty());
            return;
        }
        QCOMPARE(text(facts.database->file), QString::fromLatin1(backlink));
        QCOMPARE(facts.database->found, found);
        // No long name shows as an empty text here, which is how the rows write it.
        QCOMPARE(facts.database->longName ? text(*facts.database->longName) : QString(), longName);
        if (warning.isEmpty()) {
            QVERIFY2(facts.warnings.empty(), qPrintable(codesOf(facts).join(',')));
            return;
        }
        // One fault gives one warning. A container that cannot be read must not raise a second one
        // for its missing rows.
        QCOMPARE(facts.warnings.size(), std::size_t{1});
        // The text up to the first blank is the code and the rest a part of the message:
        // "database-mismatch lists 3 columns" is split after "mismatch".
        const QString code = warning.section(' ', 0, 0);
        QCOMPARE(text(facts.warnings[0].code), code);
        QVERIFY2(text(facts.warnings[0].message).contains(warning.section(' ', 1)),
                 facts.warnings[0].message.c_str());
        // What the container says of the columns counts only for a table it lists as it is.
        const bool columns = false;
        // Every row that gets here has a warning, and then no column may have a long name. That
        // holds even for the row with another column count, whose table does get its own: columns
        // are matched by position, which means nothing when the counts differ.
        QCOMPARE(facts.columns[0].rules->longName.has_value(), columns);
    }

    // A run's tables of one container read it once; a container in another state (its size,
    // its time, another file under its name, its memo) is read again, and what it says now
    // is what the next table gets.
    void readsAContainerAgainOnlyWhenItChanged_data() {
        // The change is made between the opening of two tables. One parse means that the second
        // table was served from the cache, two that it was not.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("parses");
        QTest::addColumn<QString>("copyName");
        QTest::newRow("untouched") << "none" << 1 << "CopyLines";
        QTest::newRow("grown") << "grown" << 2 << "CopyLines";
        QTest::newRow("same size, newer") << "rewritten" << 2 << "CopyItems";
        QTest::newRow("another file, same time") << "replaced" << 2 << "CopyItems";
        // Nothing that the container says is different here, so the name stays and only the count
        // of parses shows the second reading.
        QTest::newRow("memo grown") << "memo" << 2 << "CopyLines";
    }

    void readsAContainerAgainOnlyWhenItChanged() {
        QFETCH(QString, change);
        QFETCH(int, parses);
        QFETCH(QString, copyName);
        QTemporaryDir folder;
        const QString dbc = folder.filePath("shop.dbc");
        const QString dct = folder.filePath("shop.dct");
        writeFile(folder.filePath("orders.dbf"), bytesOf(shopTable("shop.dbc").build()));
        writeFile(folder.filePath("copy.dbf"), bytesOf(shopTable("shop.dbc").build()));
        writeFile(dbc, bytesOf(twoTableContainer("CopyLines").dbc()));
        writeFile(dct, bytesOf(twoTableContainer("CopyLines").dct()));
        // Kept so that the time can be put back after a change, leaving one single difference for
        // the cache to notice.
        const auto written = modifiedOf(dbc);

        ContainerCache containers;
        const TableFacts orders = openTable(folder.filePath("orders.dbf"), containers);
        QVERIFY2(orders.warnings.empty(), qPrintable(codesOf(orders).join(',')));
        QCOMPARE(text(orders.database.value().longName.value_or("")), QStringLiteral("OrderLines"));

        const ContainerBuilder renamed = twoTableContainer("CopyItems");
        // One more row makes the file longer, and the old time is put back, so the size alone
        // gives it away. The new object has no properties, hence the memo on disk still fits.
        if (change == "grown") {
            ContainerBuilder grown = twoTableContainer("CopyLines");
            grown.add({30, 1, "Table", "Later", {}, {}});
            writeFile(dbc, bytesOf(grown.dbc()));
            setModified(dbc, written);
        } else if (change == "rewritten") {
            // The size is the same, as the two names fill one fixed-width column, and only the
            // time has moved. Ten seconds are more than the coarsest file time in common use.
            writeFile(dbc, bytesOf(renamed.dbc()));
            setModified(dbc, written + std::chrono::seconds(10));
        } else if (change == "replaced") {
            // The new file is written while the old one still exists, so the two cannot share an
            // inode. With size and time alike, that is all there is to tell them apart.
            const QString other = folder.filePath("new.dbc");
            writeFile(other, bytesOf(renamed.dbc()));
            setModified(other, written);
            // The old file is removed first because QFile::rename does not write over an existing
            // one.
            QVERIFY(QFile::remove(dbc) && QFile::rename(other, dbc));
        } else if (change == "memo") {
            // One block of zeros at the end, to which no row points. The .dbc is not touched at
            // all.
            Bytes memo = twoTableContainer("CopyLines").dct();
            memo.resize(memo.size() + 64, 0);
            writeFile(dct, bytesOf(memo));
        }
        const TableFacts copy = openTable(folder.filePath("copy.dbf"), containers);
        QVERIFY2(copy.warnings.empty(), qPrintable(codesOf(copy).join(',')));
        QCOMPARE(text(copy.database.value().longName.value_or("")), copyName);
        // The table's second column has its long name too, so the kept container serves the
        // columns of this table and not only its row.
        QCOMPARE(copy.columns[1].rules->longName.value_or(""), std::string("customerid"));
        QCOMPARE(containers.parses(), static_cast<std::size_t>(parses));
    }

    // Faults stay each table's own: a container that cannot be read is not kept, and is tried
    // again (and read) once it can be.
    void keepsNoContainerThatFailed() {
        QTemporaryDir folder;
        writeFile(folder.filePath("orders.dbf"), bytesOf(shopTable("shop.dbc").build()));
        writeFile(folder.filePath("copy.dbf"), bytesOf(shopTable("shop.dbc").build()));
        writeFile(folder.filePath("shop.dbc"), bytesOf(twoTableContainer("CopyLines").dbc()));
        writeFile(folder.filePath("shop.dct"), QByteArray(512, '\0'));

        ContainerCache containers;
        // Both tables fail with the same warning and each attempt counts as a parse, which gives 2
        // before the memo is put right.
        for (const char* table : {"orders.dbf", "copy.dbf"}) {
            const TableFacts facts = openTable(folder.filePath(table), containers);
            QCOMPARE(codesOf(facts), QStringList{"database-unreadable"});
            QVERIFY(text(facts.warnings[0].message).contains("no block size"));
        }
        writeFile(folder.filePath("shop.dct"), bytesOf(twoTableContainer("CopyLines").dct()));
        const TableFacts copy = openTable(folder.filePath("copy.dbf"), containers);
        QVERIFY2(copy.warnings.empty(), qPrintable(codesOf(copy).join(',')));
        QCOMPARE(text(copy.database.value().longName.value_or("")), QStringLiteral("CopyLines"));
        // Two failed parses and the one that worked. Had the failure been kept, the third table
        // would have had the warning as well.
        QCOMPARE(containers.parses(), std::size_t{3});
    }

    // A tree of many containers keeps only the latest few: the one used longest ago is let go
    // and parsed again when named again; one used since stays.
    void keepsTheLatestFewContainers() {
        ContainerCache containers;
        // Keys that differ in the inode alone are different containers. The parse gives an empty
        // pointer, which is kept like any other result: what is counted is how often it was called
        // for.
        const auto use = [&](std::uint64_t inode) {
            ContainerKey key;
            key.container.inode = inode;
            (void)containers.obtain(key, [] { return std::shared_ptr<const ParsedContainer>(); });
        };
        const std::uint64_t capacity = ContainerCache::Capacity;
        for (std::uint64_t inode = 1; inode <= capacity; ++inode) use(inode);
        use(1);             // now the latest
        use(capacity + 1);  // lets 2 go
        // Each of the first keys was parsed once and so was the extra one; the second use of 1
        // added nothing.
        QCOMPARE(containers.parses(), capacity + 1);
        // Still kept, since its second use made it newer than 2. Were the order that of first use,
        // 1 would have been let go and would be parsed again here.
        use(1);
        QCOMPARE(containers.parses(), capacity + 1);
        // The one that was let go, so it costs another parse.
        use(2);
        QCOMPARE(containers.parses(), capacity + 2);
    }

    // Tables on two threads asking for one container at once share one parse, and its fault
    // when it fails; a parse that failed is not kept, the next table tries again.
    void parsesOnceForTablesAskingTogether_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("parsed") << false;
        QTest::newRow("failed") << true;
    }

    void parsesOnceForTablesAskingTogether() {
        QFETCH(bool, fails);
        ContainerCache containers;
        const ContainerKey key;
        // Two signals put the threads in order: the first parse reports that it has begun, then
        // waits until it is told to finish. No step depends on timing.
        std::promise<void> started;
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        // May run once only, as a promise takes a single value. A second call would throw an error
        // of another kind than the one expected below.
        const auto slowParse = [&]() -> ContainerCache::Parsed {
            started.set_value();
            released.wait();
            if (fails)
                throw EngineError("it is broken");
            return {};
        };
        // For the second table. Should it run while the first parse is under way, the count of
        // parses would be 2, and in the failing row there would be no fault to share.
        const auto quickParse = [] { return ContainerCache::Parsed(); };
        // The launch policy is needed: a deferred task would not start before get(), and the wait
        // below would never end.
        auto first =
            std::async(std::launch::async, [&] { (void)containers.obtain(key, slowParse); });
        // From here on the first parse is under way and held, so the second request is certain to
        // come in the middle of it.
        started.get_future().wait();
        auto second =
            std::async(std::launch::async, [&] { (void)containers.obtain(key, quickParse); });
        while (containers.shares() == 0)  // until the second one waits for the first's parse
            std::this_thread::yield();
        release.set_value();
        // get() throws again what was thrown in the thread, so both requests must end alike: both
        // well, or both with the same fault.
        for (auto* table : {&first, &second}) {
            try {
                table->get();
                QVERIFY(!fails);
            } catch (const EngineError& error) {
                QVERIFY(fails);
                QCOMPARE(text(error.fault()), QStringLiteral("it is broken"));
            }
        }
        QCOMPARE(containers.parses(), std::size_t{1});
        (void)containers.obtain(key, quickParse);
        // A later request finds the kept result after a success, so the count stays at 1. After a
        // failure it parses anew, which makes 2.
        QCOMPARE(containers.parses(), std::size_t{fails ? 2U : 1U});
    }

    // A backlink is relative to the table, with backslashes, and matched without case; an
    // absolute one names another machine's folder and is looked for beside the table.
    void resolvesTheBacklink_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QByteArray>("backlink");
        QTest::newRow("beside, other case") << "orders.dbf"
                                            << "SHOP.DBC" << QByteArray("shop.dbc");
        // From app/data one step up and into "db", which is written "DB" on disk: folders are
        // matched without regard to case, not only the file.
        QTest::newRow("up and down") << "app/data/orders.dbf"
                                     << "app/DB/Shop.dbc" << QByteArray("..\\db\\shop.DBC");
        QTest::newRow("into a folder") << "orders.dbf"
                                       << "Db/shop.dbc" << QByteArray(".\\db\\shop.dbc");
        // The drive and the folders are dropped and the last part is looked for beside the table.
        QTest::newRow("absolute") << "orders.dbf"
                                  << "shop.dbc" << QByteArray("c:\\apps\\shop.dbc");
    }

    void resolvesTheBacklink() {
        QFETCH(QString, table);
        QFETCH(QString, container);
        QFETCH(QByteArray, backlink);
        QTemporaryDir folder;
        writeFile(folder.filePath(table), bytesOf(shopTable(backlink.toStdString()).build()));
        writeFile(folder.filePath(container), bytesOf(shopContainer().dbc()));
        // Takes the case of the container's name, so SHOP.DBC comes with SHOP.DCT and the memo has
        // to be found under that name as well.
        const QString memo = memoPathOf(container);
        writeFile(folder.filePath(memo), bytesOf(shopContainer().dct()));
        const TableFacts facts = openTable(folder.filePath(table));
        QVERIFY2(facts.warnings.empty(), qPrintable(codesOf(facts).join(',')));
        QVERIFY(facts.database && facts.database->found);
        QCOMPARE(text(facts.database->longName.value_or("")), QStringLiteral("OrderLines"));
    }

    // Long names, comments (line breaks as blanks), defaults and rules per column; captions
    // and deleted rows are not read.
    void readsColumnsKeysAndRelations() {
        const Bytes table = shopTable("shop.dbc").build();
        const Bytes dbc = shopContainer().dbc();
        const Bytes dct = shopContainer().dct();
        TableFacts facts = headerFacts(table);
        // Tags put in by hand, as the index reader would leave them. Their expressions use long
        // names, which that reader cannot match to the header's columns. The last one belongs to
        // no object of the container.
        facts.indexes = {cdxTag("PK", "orderidentifier"), cdxTag("CUSTID", "customerid"),
                         cdxTag("ALT", "STR(orderidentifier)"), cdxTag("NAME", "UPPER(x)")};
        // Here long and short name are the same word, so the index reader has found the column
        // already, and the container must leave it standing.
        facts.indexes[1].fields = std::vector<std::string>{"CUSTOMERID"};
        QStringList asked;
        // Stands in for opening the parent table. It notes each path it is asked for and gives one
        // column and one tag, whose expression has blanks around it and mixed case to show that
        // neither matters.
        const ContainerTableReader readTable =
            [&](std::string_view path) -> std::optional<LinkedTable> {
            asked << text(path);
            IndexFacts tag = cdxTag("CID", " CustomerId ");
            return LinkedTable{{"CUSTOMERID"}, {tag}};
        };
        // The file's name is in capitals while the container stores "orders.dbf": the row is found
        // without regard to case.
        readDatabaseContainer(fileOver(dbc), fileOver(dct), "ORDERS.DBF", facts, readTable);

        QVERIFY2(facts.warnings.empty(), qPrintable(codesOf(facts).join(',')));
        QCOMPARE(text(facts.database->longName.value()), QStringLiteral("OrderLines"));
        QCOMPARE(text(facts.database->comment.value()), QStringLiteral("One line per order."));
        const ColumnRules& first = *facts.columns[0].rules;
        const ColumnRules& second = *facts.columns[1].rules;
        QCOMPARE(text(first.longName.value()), QStringLiteral("orderidentifier"));
        // The carriage return and the line feed together become one blank, not two.
        QCOMPARE(text(first.comment.value()), QStringLiteral("Unique number."));
        QVERIFY(!first.defaultValue && !first.rule && !first.required);
        QCOMPARE(text(second.longName.value()), QStringLiteral("customerid"));
        QCOMPARE(text(second.defaultValue.value()), QStringLiteral("\"ALFKI\""));
        QCOMPARE(text(second.rule.value()), QStringLiteral("!EMPTY(customerid)"));
        QVERIFY(!second.comment);

        // The primary key is a candidate too; a unique index row makes a candidate; an
        // expression of one long name gets its column.
        const auto& pk = facts.indexes[0];
        QVERIFY(pk.primary && pk.candidate);
        QCOMPARE(pk.fields.value(), std::vector<std::string>{"ORDERIDENT"});
        QVERIFY(!facts.indexes[1].primary && !facts.indexes[1].candidate);
        // The index object "alt" is marked unique but is not the tag that the table names as its
        // primary key: a candidate and no more.
        QVERIFY(!facts.indexes[2].primary && facts.indexes[2].candidate);
        // A call such as STR(orderidentifier) is no single column, so no columns are given at all,
        // rather than the name inside it.
        QVERIFY(!facts.indexes[2].fields && !facts.indexes[3].fields);

        QCOMPARE(facts.references.size(), std::size_t{2});
        const ReferenceFacts& customers = facts.references[0];
        // The name as the relation writes it, not "Customers" as the parent's own row has it.
        QCOMPARE(text(customers.table), QStringLiteral("customers"));
        QCOMPARE(customers.fields, std::vector<std::string>{"CUSTOMERID"});
        QCOMPARE(customers.tableFields.value(), std::vector<std::string>{"CUSTOMERID"});
        // From "CRI": the first letter gives the rule for updates and the second the one for
        // deletes.
        QCOMPARE(customers.onUpdate.value(), std::string("cascade"));
        QCOMPARE(customers.onDelete.value(), std::string("restrict"));
        // Asked once, with the path just as the container stores it. The relation of ORDERS to
        // itself asks for nothing.
        QCOMPARE(asked, QStringList{"sub\\CUSTOMERS.DBF"});
        // A relation to the table itself is read from its own facts; a key of an expression
        // has no columns; I (ignore) is no rule.
        const ReferenceFacts& self = facts.references[1];
        QCOMPARE(text(self.table), QStringLiteral("OrderLines"));
        // Its tag is "alt", the expression without columns, so this side stays empty while the
        // parent's side is known.
        QVERIFY(self.fields.empty());
        QCOMPARE(self.tableFields.value(), std::vector<std::string>{"ORDERIDENT"});
        QVERIFY(!self.onUpdate && !self.onDelete);
    }

    // As a wizard writes them: a key names the long name "instructor", which is another
    // column's short name; the parent of a relation is written in quotes; a default is an
    // expression. The tag's key length, where the index gives it, takes the short name only
    // when it fits that column alone.
    void readsKeysByLongNameAndQuotedParents_data() {
        // The column short-named INSTRUCTOR (long name "instructorid"); "instructor" is the
        // long name of INSTRUCTO2, C(50).
        QTest::addColumn<QString>("shortNamed");
        QTest::addColumn<int>("keyLength");  // 0: not given
        QTest::addColumn<QString>("column");
        // The rows set the width of the short-named column against the tag's key length. Length 10
        // fits INSTRUCTOR alone and picks it; 30 fits neither column and 50 fits both or only
        // INSTRUCTO2, so the long name wins in each of these.
        QTest::newRow("no key length") << "C(10)" << 0 << "INSTRUCTO2";
        QTest::newRow("fits the long name's column") << "C(10)" << 50 << "INSTRUCTO2";
        QTest::newRow("fits only the short name's column") << "C(10)" << 10 << "INSTRUCTOR";
        QTest::newRow("fits neither") << "C(10)" << 30 << "INSTRUCTO2";
        QTest::newRow("fits both") << "C(50)" << 50 << "INSTRUCTO2";
        // The key of a four-byte integer is four bytes long here, which rules out the column of 50
        // characters.
        QTest::newRow("a number's key") << "I(4)" << 4 << "INSTRUCTOR";
    }
    void readsKeysByLongNameAndQuotedParents() {
        QFETCH(QString, shortNamed);
        QFETCH(int, keyLength);
        QFETCH(QString, column);
        // The expected column is held against the index and against the relation, as both must
        // come to the same answer.
        const std::vector<std::string> named{column.toStdString()};
        ContainerBuilder container;
        container.add({1, 1, "Database", "Database", {}, {}})
            .add({2, 1, "Table", "instructors", {textProperty(Path, "instructors.dbf")}, {}})
            .add({3, 2, "Field", "instructorid", {textProperty(Default, "SYS(2015)")}, {}})
            .add({4, 2, "Field", "instructor", {}, {}})
            .add({5,
                  1,
                  "Table",
                  "shipping methods",
                  {textProperty(Path, "shipping methods.dbf")},
                  {}})
            .add({6,
                  2,
                  "Relation",
                  "Relation 1",
                  {textProperty(ChildTag, "instructor"),
                   textProperty(ParentTable, "\"shipping methods\""),
                   textProperty(ParentTag, "name")},
                  "CRI"});
        DbfBuilder builder;
        // The row's "C(10)" is taken apart here: the first letter is the type, and the text
        // between the brackets, from the third character up to the last but one, is the length.
        builder.version(DbfBuilder::VisualFoxPro)
            .languageDriver(0x03)
            .database("school.dbc")
            .field("INSTRUCTOR", shortNamed.at(0).toLatin1(),
                   static_cast<std::uint8_t>(shortNamed.mid(2, shortNamed.size() - 3).toInt()))
            .field("INSTRUCTO2", 'C', 50);
        const Bytes table = builder.build();
        TableFacts facts = headerFacts(table);
        facts.indexes = {cdxTag("INSTRUCTOR", "instructor")};
        // 0 leaves the key length unset, as for an index that does not give it. A set value of 0
        // would be a length that fits no column.
        if (keyLength != 0)
            facts.indexes[0].keyLength = static_cast<std::uint16_t>(keyLength);
        // What the index reader, which knows no long names, found.
        facts.indexes[0].fields = std::vector<std::string>{"INSTRUCTOR"};
        QStringList asked;
        const ContainerTableReader readTable =
            [&](std::string_view path) -> std::optional<LinkedTable> {
            asked << text(path);
            return LinkedTable{{"NAME"}, {cdxTag("NAME", "name")}};
        };
        // The container's bytes are temporaries that fileOver() only refers to. They last to the
        // end of this statement, so the call has to stay in one piece.
        readDatabaseContainer(fileOver(container.dbc()), fileOver(container.dct()),
                              "INSTRUCTORS.DBF", facts, readTable);

        QVERIFY2(facts.warnings.empty(), qPrintable(codesOf(facts).join(',')));
        QCOMPARE(facts.indexes[0].fields.value(), named);
        // The default is SYS(2015), a call to be worked out and not a text to be shown as the
        // value.
        QVERIFY(facts.columns[0].rules->defaultIsExpression);
        QCOMPARE(facts.references.size(), std::size_t{1});
        const ReferenceFacts& reference = facts.references[0];
        // The quotes belong to the way the name is written and are taken off, which is also what
        // lets it match the row of that table.
        QCOMPARE(text(reference.table), QStringLiteral("shipping methods"));
        QCOMPARE(reference.fields, named);
        QCOMPARE(reference.tableFields.value(), std::vector<std::string>{"NAME"});
        // The path comes from the parent's own row, which shows that the quoted name led to it.
        QCOMPARE(asked, QStringList{"shipping methods.dbf"});
    }

    // Every prefix of the container and of its memo either reads or fails with an engine
    // error; nothing reads past what it was given.
    void survivesTruncation() {
        const Bytes table = shopTable("shop.dbc").build();
        const Bytes dbc = shopContainer().dbc();
        const Bytes dct = shopContainer().dct();
        const ContainerTableReader none = [](std::string_view) { return std::nullopt; };
        int read = 0;
        // One count runs over both files: up to the container's size it is the container that is
        // cut, beyond that the memo, with the container whole.
        for (std::size_t size = 0; size <= dbc.size() + dct.size(); ++size) {
            const Bytes dbcPart(
                dbc.begin(), dbc.begin() + static_cast<std::ptrdiff_t>(std::min(size, dbc.size())));
            const Bytes dctPart(dct.begin(),
                                dct.begin() + static_cast<std::ptrdiff_t>(
                                                  size > dbc.size() ? size - dbc.size() : 0));
            TableFacts facts = headerFacts(table);
            try {
                // While the container is the one being cut, the memo's part is empty and the whole
                // memo is used instead. A cut memo is therefore tried from 1 byte upwards, not
                // from 0.
                readDatabaseContainer(fileOver(dbcPart), fileOver(dctPart.empty() ? dct : dctPart),
                                      "orders.dbf", facts, none);
                ++read;
            } catch (const EngineError&) {
            }
        }
        // At least one pass must have read the container, or a reader that refuses everything
        // would pass this test.
        QVERIFY(read > 0);
    }

    // A container beyond any real one is a warning, read no further than its header.
    void refusesAContainerBeyondTheBound() {
        QTemporaryDir folder;
        writeFile(folder.filePath("orders.dbf"), bytesOf(shopTable("shop.dbc").build()));
        Bytes dbc = shopContainer().dbc();
        constexpr std::uint32_t Count = 200'000;
        // The record count is in bytes 4 to 7 of the header, low byte first: 200000 is 0x30D40 and
        // becomes 40 0D 03 00.
        for (int i = 0; i < 4; ++i)
            dbc[4 + static_cast<std::size_t>(i)] = (Count >> (8 * i)) & 0xFF;
        writeFile(folder.filePath("shop.dbc"), bytesOf(dbc));
        // The file is stretched to the size such a count calls for, so that the count is not
        // refused for being at odds with the file. It has to follow the writing, which would set
        // the size back.
        QVERIFY(QFile::resize(folder.filePath("shop.dbc"), qint64{Count} * 165 + 1024));
        writeFile(folder.filePath("shop.dct"), bytesOf(shopContainer().dct()));
        const TableFacts facts = openTable(folder.filePath("orders.dbf"));
        QCOMPARE(codesOf(facts), QStringList{"database-unreadable"});
        QVERIFY(text(facts.warnings[0].message).contains("more than a sane container"));
        QVERIFY(!facts.database->found);
    }

    // dBASE level 7 standard properties: values stored as in a record, shown in the column's
    // type; the highest generation wins; entries that point outside are skipped.
    void readsDbase7Properties_data() {
        QTest::addColumn<char>("type");
        QTest::addColumn<int>("length");
        // 2 is the minimum, 3 the maximum and 4 the default. The test below picks the matching
        // rule by it.
        QTest::addColumn<int>("property");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");  // minimum, maximum or default as shown
        QTest::newRow("character") << 'C' << 8 << 4 << QByteArray("abc     ") << "abc";
        QTest::newRow("numeric") << 'N' << 6 << 2 << QByteArray("  -1.5") << "-1.5";
        // Text that is no number gives no value at all, rather than the digits it begins with.
        QTest::newRow("numeric junk") << 'N' << 4 << 2 << QByteArray("1x2 ") << QString();
        QTest::newRow("date") << 'D' << 8 << 3 << QByteArray("20240229") << "2024-02-29";
        // 2023 has no 29 February. A date is checked against the calendar and not only for having
        // eight digits.
        QTest::newRow("no date") << 'D' << 8 << 3 << QByteArray("20230229") << QString();
        QTest::newRow("logical") << 'L' << 1 << 4 << QByteArray("T") << "true";
        // Integers are stored high byte first with the sign bit turned over, so that their bytes
        // sort as the numbers do. 7FFFFFFE becomes FFFFFFFE, which is -2.
        QTest::newRow("long") << 'I' << 4 << 2 << QByteArray("\x7f\xff\xff\xfe", 4) << "-2";
        QTest::newRow("long positive")
            << 'I' << 4 << 3 << QByteArray("\x80\x00\x00\x2a", 4) << "42";
        // A positive double has just its sign bit turned over: BFF8 at the front becomes 3FF8,
        // which is 1.5.
        QTest::newRow("double") << 'O' << 8 << 4
                                << QByteArray("\xbf\xf8\x00\x00\x00\x00\x00\x00", 8) << "1.5";
        // A negative one has all its bits turned over: 3F followed by FF bytes becomes C0 followed
        // by zeros, which is -2.
        QTest::newRow("negative double")
            << 'O' << 8 << 2 << QByteArray("\x3f\xff\xff\xff\xff\xff\xff\xff", 8) << "-2";
        QTest::newRow("timestamp not shown") << '@' << 8 << 2 << QByteArray(8, '\x42') << QString();
    }

    void readsDbase7Properties() {
        QFETCH(char, type);
        QFETCH(int, length);
        QFETCH(int, property);
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);

        // 16-byte head, three standard entries (required; the value at generation 1 and an
        // older one at generation 0), then their data.
        constexpr int Entries = 3;
        // 16 bytes of head and three entries of 15 bytes: the data begins at 61.
        constexpr int DataStart = 16 + 15 * Entries;
        // As long as the real value but made of the digit 0, so a reader that took the older entry
        // would show something else.
        const QByteArray stale(data.size(), '0');
        QByteArray tail(DataStart, '\0');
        // Byte 0 is the number of entries, byte 2 where they begin and byte 12 where their data
        // begins, all counted from the start of the structure.
        tail[0] = Entries;
        tail[2] = 16;
        tail[12] = static_cast<char>(DataStart);
        // Fills in one entry: its generation, the column counted from 1, the property, and where
        // its data lies and how long it is.
        const auto entry = [&](int i, int generation, int which, int offset) {
            const int at = 16 + 15 * i;
            tail[at] = static_cast<char>(generation);
            tail[at + 2] = 1;  // the first column
            tail[at + 4] = static_cast<char>(which);
            tail[at + 6] = 2;
            tail[at + 11] = static_cast<char>(offset);
            tail[at + 13] = static_cast<char>(data.size());
        };
        // Property 1 is "required". It counts by being there, so its data offset can be 0.
        entry(0, 0, 1, 0);
        // The newer value comes before the older one in the list, so taking simply the last entry
        // would give the wrong answer.
        entry(1, 1, property, DataStart);
        entry(2, 0, property, DataStart + static_cast<int>(data.size()));
        tail += data + stale;
        // The total size, written when the data is in place: 61 + 8 + 8 = 77 for a value of eight
        // bytes. It has to stay within one byte, as only the low one is set.
        tail[14] = static_cast<char>(tail.size());

        DbfBuilder builder;
        builder.version(DbfBuilder::Level7)
            .field("VALUE", type, static_cast<std::uint8_t>(length))
            .headerTail(toBytes(tail));
        const Bytes table = builder.build();
        TableFacts facts;
        (void)readDbfHeader(table, table.size(), DbfOptions{}, &facts);
        const ColumnRules& rules = *facts.columns.at(0).rules;
        QCOMPARE(rules.required, std::optional<bool>(true));
        // The one rule that the row's property should have filled.
        const std::optional<std::string>& value = property == 2   ? rules.minimum
                                                  : property == 3 ? rules.maximum
                                                                  : rules.defaultValue;
        QCOMPARE(value ? text(*value) : QString(), expected);
        QVERIFY(!rules.longName && !rules.comment);
    }

    // Entries for columns that do not exist, data past the structure and a table constraint
    // are skipped; a column constraint is its rule; a child integrity rule is a reference.
    void readsDbase7ConstraintsAndIntegrity() {
        // The head, three property entries and one integrity rule: 16 + 45 + 22 = 83 bytes before
        // the texts.
        QByteArray tail(16 + 15 * 3 + 22, '\0');
        tail[0] = 3;
        tail[2] = 16;
        // Byte 8 is the number of integrity rules and byte 10 where they begin, here at 61, right
        // behind the entries.
        tail[8] = 1;
        tail[10] = 16 + 15 * 3;
        const auto entry = [&](int i, int column, int which, int offset, int width) {
            const int at = 16 + 15 * i;
            tail[at + 2] = static_cast<char>(column);
            tail[at + 4] = static_cast<char>(which);
            tail[at + 11] = static_cast<char>(offset);
            tail[at + 13] = static_cast<char>(width);
        };
        const auto data = static_cast<int>(tail.size());
        // Four texts with their closing zeros, 11 + 9 + 7 + 7 = 34 bytes. They begin 0, 11, 20 and
        // 27 bytes into the data, the numbers added to the offsets below.
        tail += QByteArray("AMOUNT > 0\0CUSTOMER\0BYCUST\0CUSTID\0", 34);
        entry(0, 2, 6, data, 11);  // a constraint on the second column
        entry(1, 9, 1, 0, 0);      // no ninth column
        entry(2, 1, 4, 250, 8);    // data past the structure
        // The rule's offsets lead to the last three texts: the parent's name, this table's tag and
        // the parent's tag. The lengths count the closing zero here, while level7WithRules()
        // leaves it out, so both ways of counting have to be read alike.
        const int ri = 16 + 15 * 3;
        tail[ri] = 8;  // this table is the child
        tail[ri + 1] = 1;
        tail[ri + 7] = static_cast<char>(data + 11);
        tail[ri + 9] = 9;
        tail[ri + 11] = 0x10;  // updates cascade, deletes are refused
        tail[ri + 12] = 1;
        tail[ri + 14] = static_cast<char>(data + 20);
        tail[ri + 16] = 7;
        tail[ri + 18] = static_cast<char>(data + 27);
        tail[ri + 20] = 7;
        tail[14] = static_cast<char>(tail.size());

        DbfBuilder builder;
        builder.version(DbfBuilder::Level7)
            .field("CUSTNO", 'C', 8)
            .field("AMOUNT", 'N', 10)
            .headerTail(toBytes(tail));
        const Bytes table = builder.build();
        TableFacts facts;
        (void)readDbfHeader(table, table.size(), DbfOptions{}, &facts);
        QCOMPARE(facts.columns[1].rules->rule, std::optional<std::string>("AMOUNT > 0"));
        // Column 1 must be as if nothing had been said of it: its one entry has data at 250, in a
        // structure of 117 bytes.
        QVERIFY(*facts.columns[0].rules == ColumnRules{});
        QCOMPARE(facts.references.size(), std::size_t{1});
        QCOMPARE(facts.references[0].table, std::string("CUSTOMER"));
        QCOMPARE(facts.references[0].onUpdate, std::optional<std::string>("cascade"));
        QCOMPARE(facts.references[0].onDelete, std::optional<std::string>("restrict"));

        // Once the tags are known, the columns come from both tables' keys.
        QTemporaryDir folder;
        writeFile(folder.filePath("orders.dbf"), bytesOf(table));
        writeFile(folder.filePath("Customer.DBF"),
                  bytesOf(DbfBuilder().version(DbfBuilder::Level7).field("ID", 'C', 8).build()));
        // BYCUST is the tag that the rule names for this table, and its expression leads to the
        // column CUSTNO.
        facts.indexes = {cdxTag("BYCUST", "custno")};
        FolderListings listings;
        // A second step after the header: the rule gives tags and a table name, and only now are
        // they turned into columns. The parent is looked for in the table's folder, where CUSTOMER
        // has to match Customer.DBF.
        linkDbase7References(
            QFile::encodeName(folder.filePath("orders.dbf")).toStdString(), facts,
            [](const std::string& path) -> std::optional<LinkedTable> {
                // For another path there is no parent, so a wrong search would leave the columns
                // unset and fail the last check.
                if (!QString::fromStdString(path).endsWith("Customer.DBF"))
                    return std::nullopt;
                return LinkedTable{{"ID"}, {cdxTag("CUSTID", "id")}};
            },
            listings);
        QCOMPARE(facts.references[0].fields, std::vector<std::string>{"CUSTNO"});
        QCOMPARE(facts.references[0].tableFields.value(), std::vector<std::string>{"ID"});
    }

    // However many relations a container lists, each parent table is read once, and no more
    // relations are read than a real table could have: those past the bound are a warning.
    void boundsTheRelationsRead_data() {
        QTest::addColumn<int>("extra");     // relations beyond the shop's two
        QTest::addColumn<int>("expected");  // references read
        QTest::addColumn<QString>("warning");
        // The shop's own two relations count as well: 40 + 2 = 42, and 254 + 2 = 256 is the last
        // number without a warning.
        QTest::newRow("a few") << 40 << 42 << QString();
        QTest::newRow("at the bound") << 254 << 256 << QString();
        // 2000 + 2 = 2002 relations are listed. The first 256 are read, and the message gives the
        // number listed, not the number left out.
        QTest::newRow("past the bound") << 2000 << 256 << "2002 relations";
    }

    void boundsTheRelationsRead() {
        QFETCH(int, extra);
        QFETCH(int, expected);
        QFETCH(QString, warning);
        const Bytes table = shopTable("shop.dbc").build();
        const ContainerBuilder container = crowdedContainer(extra);
        const Bytes dbc = container.dbc();
        const Bytes dct = container.dct();
        TableFacts facts = headerFacts(table);
        facts.indexes = {cdxTag("PK", "orderidentifier"), cdxTag("CUSTID", "customerid"),
                         cdxTag("ALT", "STR(orderidentifier)")};
        int reads = 0;
        const ContainerTableReader readTable = [&](std::string_view) -> std::optional<LinkedTable> {
            ++reads;
            return LinkedTable{{"CUSTOMERID"}, {cdxTag("CID", "customerid")}};
        };
        readDatabaseContainer(fileOver(dbc), fileOver(dct), "orders.dbf", facts, readTable);

        // One read for all relations to CUSTOMERS, however the name is spelled. The relation of
        // the table to itself needs none.
        QCOMPARE(reads, 1);
        QCOMPARE(facts.references.size(), static_cast<std::size_t>(expected));
        // Starts behind the shop's own two relations, which come first because references keep the
        // container's order.
        for (std::size_t i = 2; i < facts.references.size(); ++i) {
            const ReferenceFacts& reference = facts.references[i];
            QCOMPARE(text(reference.table), QStringLiteral("CUSTOMERS"));
            QCOMPARE(reference.fields, std::vector<std::string>{"CUSTOMERID"});
            QCOMPARE(reference.tableFields.value(), std::vector<std::string>{"CUSTOMERID"});
            QCOMPARE(reference.onDelete.value(), std::string("restrict"));
        }
        if (warning.isEmpty()) {
            QVERIFY2(facts.warnings.empty(), qPrintable(codesOf(facts).join(',')));
            return;
        }
        QCOMPARE(codesOf(facts), QStringList{"references-left-out"});
        QVERIFY2(text(facts.warnings[0].message).contains(warning),
                 facts.warnings[0].message.c_str());
    }

    // The parent of a level 7 rule is looked for beside the table by the last part of its
    // stored name, read once however many rules name it; no more rules are linked than a
    // real table could have.
    void linksDbase7ParentsBesideTheTable_data() {
        QTest::addColumn<QByteArray>("parent");  // as the rules store it
        QTest::addColumn<int>("rules");
        QTest::addColumn<QStringList>("files");  // below the folder; the table is data/orders.dbf
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("linked");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<int>("version");  // the table's version byte
        QTest::newRow("beside") << QByteArray("CUSTOMER") << 1 << QStringList{"data/Customer.DBF"}
                                << 1 << 1 << false << 0x04;
        // Only the last part of the stored name is used, and no such file lies beside the table.
        // The one a folder up is left alone, though the name leads there.
        QTest::newRow("one folder up") << QByteArray("../customer.dbf") << 1
                                       << QStringList{"customer.dbf"} << 0 << 0 << false << 0x04;
        // With a file in both places, the one beside the table is taken.
        QTest::newRow("up, and one beside")
            << QByteArray("..\\..\\customer.dbf") << 1
            << QStringList{"customer.dbf", "data/customer.dbf"} << 1 << 1 << false << 0x04;
        QTest::newRow("only dots")
            << QByteArray("..") << 1 << QStringList{"data/customer.dbf"} << 0 << 0 << false << 0x04;
        // The header gives all 300 rules, and 256 of them get the parent's columns. One read of
        // the parent serves them all.
        QTest::newRow("many rules, one parent")
            << QByteArray("customer") << 300 << QStringList{"data/customer.dbf"} << 1 << 256 << true
            << 0x04;
        // A version byte no writer uses, over a header that adds up only as level 7.
        QTest::newRow("unknown version")
            << QByteArray("CUSTOMER") << 1 << QStringList{"data/Customer.DBF"} << 1 << 1 << false
            << 0x07;
    }

    void linksDbase7ParentsBesideTheTable() {
        QFETCH(QByteArray, parent);
        QFETCH(int, rules);
        QFETCH(QStringList, files);
        QFETCH(int, reads);
        QFETCH(int, linked);
        QFETCH(bool, warned);
        QFETCH(int, version);
        Bytes table = level7WithRules(parent, rules);
        // Set in the finished bytes, so that the rest of the header stays that of a level 7 table
        // whatever the version byte says.
        table[0] = static_cast<std::uint8_t>(version);
        TableFacts facts;
        (void)readDbfHeader(table, table.size(), DbfOptions{}, &facts);
        // Reading the header sets no bound: each rule becomes a reference. The bound belongs to
        // the linking below.
        QCOMPARE(facts.references.size(), static_cast<std::size_t>(rules));
        facts.warnings.clear();  // the header's own (an unknown version byte)

        QTemporaryDir folder;
        writeFile(folder.filePath("data/orders.dbf"), bytesOf(table));
        for (const QString& file : files)
            writeFile(
                folder.filePath(file),
                bytesOf(DbfBuilder().version(DbfBuilder::Level7).field("ID", 'C', 8).build()));
        facts.indexes = {cdxTag("BYCUST", "custno")};
        QStringList asked;
        FolderListings listings;
        linkDbase7References(
            QFile::encodeName(folder.filePath("data/orders.dbf")).toStdString(), facts,
            [&](const std::string& path) -> std::optional<LinkedTable> {
                asked << QString::fromStdString(path);
                return LinkedTable{{"ID"}, {cdxTag("CUSTID", "id")}};
            },
            listings);
        // The count of reads covers the rows where the parent must not be opened at all, with 0.
        QCOMPARE(asked.size(), reads);
        for (const QString& path : asked)
            QCOMPARE(QFileInfo(path).absolutePath(),
                     QFileInfo(folder.filePath("data")).absoluteFilePath());
        // Counts the references that got the parent's columns. Those past the bound, or without a
        // parent beside the table, stay in the list with the columns unset.
        int withParent = 0;
        for (const ReferenceFacts& reference : facts.references) {
            if (!reference.tableFields)
                continue;
            QCOMPARE(reference.tableFields.value(), std::vector<std::string>{"ID"});
            QCOMPARE(reference.fields, std::vector<std::string>{"CUSTNO"});
            ++withParent;
        }
        QCOMPARE(withParent, linked);
        QCOMPARE(codesOf(facts), warned ? QStringList{"references-left-out"} : QStringList{});
    }

    // A real dBASE level 7 table with three required columns.
    void readsRequiredColumnsOfARealTable() {
        const QString path = QStringLiteral(TABULIX_CORPUS "/dbf/javadbf_bug102.dbf");
        if (!QFile::exists(path))
            QSKIP("a table of the shared corpus only");
        const TableFacts facts = openTable(path);
        for (std::size_t i = 0; i < facts.columns.size(); ++i) {
            const ColumnRules& rules = *facts.columns[i].rules;
            // The other columns have no value here and not false: the table says nothing of them.
            QCOMPARE(rules.required, i < 3 ? std::optional<bool>(true) : std::nullopt);
            QVERIFY(!rules.minimum && !rules.maximum && !rules.defaultValue);
        }
        QVERIFY(facts.references.empty());
    }

    // Each table of the corpus with a container or level 7 properties, opened as the program
    // opens it: database, column rules, relations; the key marks and relation columns too once
    // an index reader has filled the table's tags.
    void matchesTheCorpus_data() {
        QTest::addColumn<QString>("table");
        // Skipping in the data function skips the test with it, so the test below can count on the
        // file being there.
        if (!QFile::exists(corpusFolder() + "/expected-companions.json"))
            QSKIP("no sample corpus");
        const Json expected = loadExpected();
        for (const auto& [name, entry] : expected.items()) {
            const QString path = corpusFolder() + '/' + text(name);
            // Tables with neither a container nor a level 7 header have nothing to compare here
            // and get no row.
            if (!entry["database"].is_null() || isLevel7(path))
                QTest::newRow(name.c_str()) << text(name);
        }
    }

    void matchesTheCorpus() {
        QFETCH(QString, table);
        // Copies the table's entry out of the parsed file, which is gone at the end of this
        // statement.
        const Json expected = loadExpected()[table.toStdString()];
        const TableFacts facts = openTable(corpusFolder() + '/' + table);
        // Only warnings that concern the database fail the test; a real table may well raise
        // others of its own.
        QVERIFY2(codesOf(facts).filter("database").isEmpty(), qPrintable(codesOf(facts).join(',')));
        if (expected["database"].is_null()) {
            QVERIFY(!facts.database);
        } else {
            QVERIFY(facts.database.has_value());
            QCOMPARE(text(facts.database->file),
                     text(expected["database"]["file"].get<std::string>()));
            QCOMPARE(facts.database->found, expected["database"]["found"].get<bool>());
            compareText(expected["database"]["longName"], facts.database->longName, "longName");
        }
        compareRules(expected, facts);
        const bool indexed = !facts.indexes.empty();
        compareReferences(expected, facts, indexed);
        if (!indexed)
            return;
        // Each real tag's key length fits the one column its key names, as the container's
        // reader weighs a long name against a short one.
        const std::vector<std::string> names = visibleColumnNames(facts);
        // In the order of the visible columns, like the names above, so that a position found in
        // one list is good for the other.
        const std::vector<ColumnKeyBytes> keyBytes = columnKeyBytes(facts);
        for (const IndexFacts& index : facts.indexes) {
            if (!index.fields || !index.keyLength || !facts.database)
                continue;
            // The position of the index's first column by name. A name that is not there gives the
            // size of the list, and at() then throws instead of reading past the end.
            const auto column = std::ranges::find(names, index.fields->front()) - names.begin();
            QVERIFY2(keyBytes.at(static_cast<std::size_t>(column)).fits(*index.keyLength),
                     qPrintable(text(index.tag.value_or("")) + " " +
                                QString::number(*index.keyLength)));
        }
        for (const IndexFacts& index : facts.indexes) {
            // Matched by tag name and not by position, since the entries of the opened table need
            // not come in the order of the expectation. Entries without a tag are passed over.
            for (const Json& wanted : expected["indexes"]) {
                if (wanted["tag"].is_null() || !index.tag ||
                    text(*index.tag) != text(wanted["tag"].get<std::string>()))
                    continue;
                QCOMPARE(index.primary, wanted["primary"].get<bool>());
                QCOMPARE(index.candidate, wanted["candidate"].get<bool>());
                compareNames(wanted["fields"], index.fields, text(*index.tag));
            }
        }
    }

    // The same tables' containers read over the tags an index reader finds (taken from the
    // expectation, without their key marks and long-name columns): the keys and the relations'
    // columns, the parents read from their real headers.
    void matchesTheCorpusKeys_data() {
        QTest::addColumn<QString>("table");
        if (!QFile::exists(corpusFolder() + "/expected-companions.json"))
            QSKIP("no sample corpus");
        const Json expected = loadExpected();
        for (const auto& [name, entry] : expected.items()) {
            if (!entry["database"].is_null())
                QTest::newRow(name.c_str()) << text(name);
        }
    }

    void matchesTheCorpusKeys() {
        QFETCH(QString, table);
        // The whole expectation is kept because the parents are looked up in it as well, and the
        // entry below is a reference into it.
        const Json all = loadExpected();
        const Json& expected = all[table.toStdString()];
        const QString path = corpusFolder() + '/' + table;
        const QDir folder = QFileInfo(path).dir();
        const Bytes header = readFile(path.toStdString());
        TableFacts facts;
        (void)readDbfHeader(header, header.size(), DbfOptions{}, &facts);
        // An empty value that is present: the test names the container by itself, and the reader
        // fills in what it finds.
        facts.database = DatabaseFacts{};
        // Built from the expectation, without its key marks. Those have to come from the
        // container, or the comparison at the end would prove nothing.
        facts.indexes = indexesAsRead(expected);

        const QStringList containers = folder.entryList({"*.dbc", "*.DBC"});
        // More than one container in a folder would leave open which of them the table belongs to.
        QCOMPARE(containers.size(), 1);
        const QString dbcPath = folder.filePath(containers[0]);
        const QString dctPath = memoPathOf(dbcPath);
        const Bytes dbc = readFile(dbcPath.toStdString());
        const Bytes dct = readFile(dctPath.toStdString());
        const ContainerTableReader readTable =
            [&](std::string_view stored) -> std::optional<LinkedTable> {
            const QString parent = folder.filePath(text(stored));
            // The expectation lists tables by their path below the corpus folder. Cleaning both
            // paths takes out steps such as "..", so that a parent in another folder is found
            // under its proper key.
            const QString key =
                QDir(QDir::cleanPath(corpusFolder())).relativeFilePath(QDir::cleanPath(parent));
            // A parent that the expectation does not list counts as not there, so its columns stay
            // unknown.
            if (!all.contains(key.toStdString()))
                return std::nullopt;
            const Bytes parentHeader = readFile(parent.toStdString());
            TableFacts parentFacts;
            (void)readDbfHeader(parentHeader, parentHeader.size(), DbfOptions{}, &parentFacts);
            // The columns come from the parent's real header and its tags from the expectation,
            // the same mix as for the table itself.
            return LinkedTable{visibleColumnNames(parentFacts),
                               indexesAsRead(all[key.toStdString()])};
        };
        readDatabaseContainer(fileOver(dbc), fileOver(dct),
                              QFileInfo(path).fileName().toStdString(), facts, readTable);
        QVERIFY2(facts.warnings.empty(), qPrintable(codesOf(facts).join(',')));
        compareRules(expected, facts);
        compareReferences(expected, facts, true);
        QCOMPARE(facts.indexes.size(), expected["indexes"].size());
        // The positions agree here, as the entries were made from this very list and the reader
        // keeps their order.
        for (std::size_t i = 0; i < facts.indexes.size(); ++i) {
            const Json& wanted = expected["indexes"][i];
            const QString tag = text(facts.indexes[i].tag.value_or(""));
            QVERIFY2(facts.indexes[i].primary == wanted["primary"].get<bool>(), qPrintable(tag));
            QVERIFY2(facts.indexes[i].candidate == wanted["candidate"].get<bool>(),
                     qPrintable(tag));
            compareNames(wanted["fields"], facts.indexes[i].fields, tag);
        }
    }
};

QTEST_GUILESS_MAIN(ContainerTest)
#include "tst_container.moc"
