#include "xbase/DatabaseContainer.h"

#include <algorithm>
#include <map>

#include "AsciiCase.h"
#include "ByteReader.h"
#include "CodePage.h"
#include "EngineError.h"
#include "HeaderBytes.h"
#include "PathParts.h"
#include "TableFile.h"
#include "xbase/DbfHeader.h"

// The container is a Visual FoxPro table (flag byte 28 has 0x04) with one row per object:
// OBJECTID I, PARENTID I, OBJECTTYPE C ("Table", "Field", "Index", "Relation", ...),
// OBJECTNAME C (the long name), PROPERTY M, RIINFO C (update, delete, insert rule letters:
// C cascade, R restrict, I ignore). A Table row's children are its Field rows in column order,
// its Index rows and the Relation rows where it is the child. Deleted rows do not count.
// PROPERTY memo in the .dct (memo header: block size at 6, big-endian; each block: type and
// length, big-endian u32, then the data): entries of [u32 length with these 7 bytes][u16 1]
// [u8 id][value]; text values end in NUL.

namespace {

// 100,000 objects of 165 bytes; the largest real container holds 336.
constexpr std::uint64_t MaxContainerBytes = std::uint64_t{16} * 1024 * 1024;
// All the property memos one table needs; a real table's take a few KiB.
constexpr std::uint64_t MaxMemoBytes = std::uint64_t{4} * 1024 * 1024;
// One object's properties; a view's SQL is the longest, and views are never read.
constexpr std::uint32_t MaxPropertyBytes = 64 * 1024;
// Relations read for one table, each of which may read its parent table; a real table has a
// few, a hostile container can list one per object, all pointing to one property memo.
constexpr std::size_t MaxRelations = 256;

constexpr std::uint64_t MemoBlockSizeOffset = 6;
constexpr std::uint64_t MemoBlockHeaderSize = 8;  // type, then data length
constexpr std::uint64_t PropertyEntryHeaderSize = 7;
constexpr std::uint64_t PropertyIdOffset = 6;
constexpr std::uint8_t DeletedMark = '*';

enum PropertyId : std::uint8_t {
    PathProperty = 1,
    CommentProperty = 7,
    RuleProperty = 9,
    DefaultProperty = 11,
    ChildTagProperty = 13,
    UniqueProperty = 17,
    ParentTableProperty = 18,
    ParentTagProperty = 19,
    PrimaryKeyProperty = 20,
};

using Properties = std::map<std::uint8_t, std::string>;

struct ContainerObject {
    std::int32_t id = 0;
    std::int32_t parent = 0;
    std::string type;  // lower case, blanks cut
    std::string name;  // bytes as stored, blanks cut
    std::uint32_t propertyBlock = 0;
    std::string riInfo;
};

struct ColumnSlot {
    std::uint64_t offset = 0;  // within a record
    std::uint64_t length = 0;
};

std::string trimBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return std::string(text);
}

// The last part of a stored path, whichever separator it uses.
std::string_view lastComponent(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Text values end at their NUL; others are kept as they are.
Properties readProperties(const ContainerFile& memo, std::uint32_t blockSize,
                          const ContainerObject& object) {
    Properties properties;
    if (object.propertyBlock == 0)
        return properties;
    const std::uint64_t offset = std::uint64_t{object.propertyBlock} * blockSize;
    const auto head = memo.read(offset, MemoBlockHeaderSize);
    const ByteReader headReader(head);
    const std::uint32_t length = headReader.u32be(4);
    if (!headReader.ok() || length > MaxPropertyBytes)
        return properties;
    const auto bytes = memo.read(offset + MemoBlockHeaderSize, length);
    const ByteReader reader(bytes);
    for (std::uint64_t at = 0; reader.contains(at, PropertyEntryHeaderSize);) {
        const std::uint32_t entry = reader.u32(at);
        if (entry < PropertyEntryHeaderSize || !reader.contains(at, entry))
            break;
        const std::uint8_t id = reader.u8(at + PropertyIdOffset);
        const auto value =
            reader.bytes(at + PropertyEntryHeaderSize, entry - PropertyEntryHeaderSize);
        properties[id] = std::string(value.begin(), value.end());
        at += entry;
    }
    return properties;
}

// A property up to its NUL, bytes as stored.
std::string untilNul(const std::string& value) {
    return value.substr(0, value.find('\0'));
}

}  // namespace

// The container as parsed: its objects, which are whose children, its tables by name and by
// the file they stand in. Never changed once made, so that tables on several threads share it;
// its objects point into one another and it is never copied.
class ParsedContainer {
public:
    ParsedContainer(const ContainerFile& table, const ContainerFile& memo) {
        readObjects(table);
        readMemoHeader(memo);
        for (const ContainerObject& object : m_objects) {
            if (object.id != object.parent)
                m_children[{object.parent, object.type}].push_back(&object);
            if (object.type != "table")
                continue;
            m_tables.try_emplace(lowerAscii(object.name), &object);
            const Properties properties = readProperties(memo, m_blockSize, object);
            if (const auto path = properties.find(PathProperty); path != properties.end())
                m_files.try_emplace(lowerAscii(lastComponent(untilNul(path->second))), &object);
        }
    }
    ParsedContainer(const ParsedContainer&) = delete;
    ParsedContainer& operator=(const ParsedContainer&) = delete;

    // The objects of one type whose parent is parent, in the container's order.
    const std::vector<const ContainerObject*>& children(std::int32_t parent,
                                                        const std::string& type) const {
        static const std::vector<const ContainerObject*> none;
        const auto found = m_children.find({parent, type});
        return found == m_children.end() ? none : found->second;
    }

    // The first table object of that name, any ASCII case.
    const ContainerObject* tableNamed(std::string_view name) const {
        const auto found = m_tables.find(lowerAscii(name));
        return found == m_tables.end() ? nullptr : found->second;
    }

    // The first table object whose stored path ends in that file name, any ASCII case.
    const ContainerObject* tableInFile(std::string_view fileName) const {
        const auto found = m_files.find(lowerAscii(fileName));
        return found == m_files.end() ? nullptr : found->second;
    }

    std::uint32_t blockSize() const { return m_blockSize; }

private:
    void readObjects(const ContainerFile& table) {
        // The header alone, as a table's is read: its first bytes, then as far as it says.
        auto head = table.read(0, FirstReadBytes);
        if (head.size() == FirstReadBytes && dbfHeaderLength(head) > FirstReadBytes)
            head = table.read(0, static_cast<std::size_t>(std::min<std::uint64_t>(
                                     dbfHeaderLength(head), MaxHeaderBytes)));
        TableFacts own;
        (void)readDbfHeader(head, table.size, DbfOptions{}, &own);
        if (!own.xbase || !isVisualFoxPro(own) || !own.xbase->databaseContainer)
            throw EngineError("it is not a Visual FoxPro database container");

        std::map<std::string, ColumnSlot> slots;
        std::uint64_t offset = 1;  // the deletion flag
        for (const ColumnFacts& column : own.columns) {
            slots[lowerAscii(column.name)] = {offset, column.length};
            offset += column.length;
        }
        const auto slot = [&](std::string_view name, std::uint64_t minimum) {
            const auto found = slots.find(std::string(name));
            if (found == slots.end() || found->second.length < minimum ||
                found->second.offset + found->second.length > own.recordLength)
                throw EngineError("it has no usable " + upperAscii(name) + " column");
            return found->second;
        };
        const ColumnSlot id = slot("objectid", 4);
        const ColumnSlot parent = slot("parentid", 4);
        const ColumnSlot type = slot("objecttype", 1);
        const ColumnSlot name = slot("objectname", 1);
        const ColumnSlot property = slot("property", 4);
        const ColumnSlot riInfo = slots.contains("riinfo") ? slot("riinfo", 0) : ColumnSlot{};

        const std::uint64_t recordLength = own.recordLength;
        const std::uint64_t available = table.size - std::min(table.size, own.headerLength);
        const std::uint64_t count = std::min(own.recordCount, available / recordLength);
        if (count > MaxContainerBytes / recordLength)
            throw EngineError("it holds " + std::to_string(own.recordCount) +
                              " objects, more than a sane container has");
        const auto records =
            table.read(own.headerLength, static_cast<std::size_t>(count * recordLength));
        const ByteReader reader(records);
        for (std::uint64_t record = 0; record < count; ++record) {
            const std::uint64_t at = record * recordLength;
            if (reader.u8(at) == DeletedMark)
                continue;
            ContainerObject object;
            object.id = reader.i32(at + id.offset);
            object.parent = reader.i32(at + parent.offset);
            object.type = lowerAscii(trimBlanks(reader.cStringView(at + type.offset, type.length)));
            object.name = trimBlanks(reader.cStringView(at + name.offset, name.length));
            object.propertyBlock = reader.u32(at + property.offset);
            object.riInfo = std::string(reader.cStringView(at + riInfo.offset, riInfo.length));
            m_objects.push_back(std::move(object));
        }
        if (!reader.ok())
            throw EngineError("its records end before the header says");
    }

    void readMemoHeader(const ContainerFile& memo) {
        const auto head = memo.read(0, MemoBlockHeaderSize);
        const ByteReader reader(head);
        m_blockSize =
            std::uint32_t{reader.u8(MemoBlockSizeOffset)} << 8 | reader.u8(MemoBlockSizeOffset + 1);
        if (!reader.ok() || m_blockSize == 0)
            throw EngineError("its memo file has no block size");
    }

    std::vector<ContainerObject> m_objects;
    std::map<std::pair<std::int32_t, std::string>, std::vector<const ContainerObject*>> m_children;
    std::map<std::string, const ContainerObject*> m_tables;  // by lower-case name
    std::map<std::string, const ContainerObject*> m_files;   // by lower-case file name
    std::uint32_t m_blockSize = 0;
};

namespace {

// One table's view of a parsed container: its property memos read, its names decoded in the
// table's code page.
class Container {
public:
    Container(const ParsedContainer& parsed, const ContainerFile& memo, const TableFacts& facts)
        : m_parsed(parsed), m_memo(memo), m_decoder(facts.codePage) {}

    const std::vector<const ContainerObject*>& children(std::int32_t parent,
                                                        const std::string& type) const {
        return m_parsed.children(parent, type);
    }
    const ContainerObject* tableNamed(std::string_view name) const {
        return m_parsed.tableNamed(name);
    }

    Properties properties(const ContainerObject& object) const {
        return readProperties(m_memo, m_parsed.blockSize(), object);
    }

    // A text property as the facts show it: up to its NUL, decoded, line breaks as blanks;
    // nothing when absent or empty.
    std::optional<std::string> text(const Properties& properties, PropertyId id) const {
        const auto found = properties.find(id);
        if (found == properties.end())
            return std::nullopt;
        const std::string_view raw(found->second.data(),
                                   std::min(found->second.find('\0'), found->second.size()));
        std::string flat;
        for (const char c : raw) {
            if (c == '\r' || c == '\n') {
                if (!flat.ends_with(' '))
                    flat += ' ';
            } else {
                flat += c;
            }
        }
        flat = trimBlanks(flat);
        if (flat.empty())
            return std::nullopt;
        return m_decoder.toUtf8(flat);
    }

    std::string decode(std::string_view bytes) const { return m_decoder.toUtf8(bytes); }

private:
    const ParsedContainer& m_parsed;
    const ContainerFile& m_memo;
    NameDecoder m_decoder;
};

// The long names of a table's columns, in column order.
std::vector<std::string> longNamesOf(const Container& container, std::int32_t table) {
    std::vector<std::string> names;
    for (const ContainerObject* field : container.children(table, "field"))
        names.push_back(container.decode(field->name));
    return names;
}

std::optional<std::string> riRule(const std::string& riInfo, std::size_t position) {
    if (position >= riInfo.size())
        return std::nullopt;
    switch (riInfo[position]) {
        case 'C':
        case 'c':
            return "cascade";
        case 'R':
        case 'r':
            return "restrict";
        default:
            return std::nullopt;  // I: ignore, or nothing stored
    }
}

IndexFacts* findCdxTag(std::vector<IndexFacts>& indexes, std::string_view tag) {
    for (IndexFacts& index : indexes) {
        if (index.type == IndexType::Cdx && index.tag && equalIgnoringAsciiCase(*index.tag, tag))
            return &index;
    }
    return nullptr;
}

class TableReading {
public:
    TableReading(Container& container, TableFacts& facts, const ContainerTableReader& readTable)
        : m_container(container),
          m_facts(facts),
          m_readTable(readTable),
          m_names(visibleColumnNames(facts)),
          m_keyBytes(columnKeyBytes(facts)) {}

    void read(const ContainerObject& table) {
        m_table = &table;
        const Properties properties = m_container.properties(table);
        if (m_facts.database) {
            m_facts.database->longName = m_container.decode(table.name);
            m_facts.database->comment = m_container.text(properties, CommentProperty);
        }
        readColumns();
        readKeys(properties);
        readRelations();
    }

private:
    void readColumns() {
        const auto& fields = m_container.children(m_table->id, "field");
        if (fields.size() != m_names.size()) {
            m_facts.warn(WarningCode::DatabaseMismatch, "the database container lists " +
                                                            std::to_string(fields.size()) +
                                                            " columns for this table, but it has " +
                                                            std::to_string(m_names.size()) +
                                                            "; long names and rules are left out");
            return;
        }
        auto field = fields.begin();
        for (ColumnFacts& column : m_facts.columns) {
            if (column.system)
                continue;
            const Properties properties = m_container.properties(**field);
            ColumnRules& rules = *column.rules;
            rules.longName = m_container.decode((*field)->name);
            rules.comment = m_container.text(properties, CommentProperty);
            rules.defaultValue = m_container.text(properties, DefaultProperty);
            rules.defaultIsExpression = rules.defaultValue.has_value();
            rules.rule = m_container.text(properties, RuleProperty);
            m_longNames.push_back(*rules.longName);
            ++field;
        }
    }

    void readKeys(const Properties& tableProperties) {
        for (const ContainerObject* index : m_container.children(m_table->id, "index")) {
            const Properties properties = m_container.properties(*index);
            const auto unique = properties.find(UniqueProperty);
            if (unique == properties.end() || unique->second.empty() || unique->second[0] == 0)
                continue;
            if (IndexFacts* tag = findCdxTag(m_facts.indexes, index->name))
                tag->candidate = true;
        }
        if (const auto primary = tableProperties.find(PrimaryKeyProperty);
            primary != tableProperties.end()) {
            const std::string name = primary->second.substr(0, primary->second.find('\0'));
            if (IndexFacts* tag = findCdxTag(m_facts.indexes, name)) {
                tag->primary = true;
                tag->candidate = true;
            }
        }
        // The index reader matched short names; the container's long names come first.
        for (IndexFacts& index : m_facts.indexes) {
            if (!index.expression)
                continue;
            if (const auto column = columnOfExpression(*index.expression, m_names, m_longNames,
                                                       {index.keyLength, m_keyBytes}))
                index.fields = std::vector<std::string>{m_names[*column]};
        }
    }

    void readRelations() {
        const auto& relations = m_container.children(m_table->id, "relation");
        if (relations.size() > MaxRelations)
            m_facts.warn(WarningCode::ReferencesLeftOut,
                         "the database container lists " + std::to_string(relations.size()) +
                             " relations for this table; those past the first " +
                             std::to_string(MaxRelations) + " are left out");
        for (std::size_t i = 0; i < std::min(relations.size(), MaxRelations); ++i) {
            const ContainerObject* relation = relations[i];
            const Properties properties = m_container.properties(*relation);
            const auto parentName = properties.find(ParentTableProperty);
            if (parentName == properties.end())
                continue;
            // The parent as written in the container, quotes included.
            const std::string parentBytes(unquotedName(
                std::string_view(parentName->second).substr(0, parentName->second.find('\0'))));
            ReferenceFacts reference;
            reference.table = m_container.decode(parentBytes);
            if (const auto childTag = m_container.text(properties, ChildTagProperty))
                reference.fields =
                    tagColumns(m_facts.indexes, *childTag, m_names, m_longNames, m_keyBytes)
                        .value_or(std::vector<std::string>{});
            if (const auto parentTag = m_container.text(properties, ParentTagProperty))
                reference.tableFields = parentColumns(parentBytes, *parentTag);
            reference.onUpdate = riRule(relation->riInfo, 0);
            reference.onDelete = riRule(relation->riInfo, 1);
            m_facts.references.push_back(std::move(reference));
        }
    }

    std::optional<std::vector<std::string>> parentColumns(std::string_view parentName,
                                                          std::string_view tag) {
        const ContainerObject* parent = m_container.tableNamed(parentName);
        if (!parent)
            return std::nullopt;
        if (parent->id == m_table->id)
            return tagColumns(m_facts.indexes, tag, m_names, m_longNames, m_keyBytes);
        auto cached = m_parents.find(parent->id);
        if (cached == m_parents.end()) {
            ParentTable read;
            const Properties properties = m_container.properties(*parent);
            if (const auto path = properties.find(PathProperty); path != properties.end())
                read.table = m_readTable(path->second.substr(0, path->second.find('\0')));
            if (read.table) {
                read.longNames = longNamesOf(m_container, parent->id);
                if (read.longNames.size() != read.table->columns.size())
                    read.longNames.clear();
            }
            cached = m_parents.emplace(parent->id, std::move(read)).first;
        }
        const ParentTable& read = cached->second;
        if (!read.table)
            return std::nullopt;
        return tagColumns(read.table->indexes, tag, read.table->columns, read.longNames,
                          read.table->keyBytes);
    }

    struct ParentTable {
        std::optional<LinkedTable> table;
        std::vector<std::string> longNames;  // empty when the container's columns do not fit
    };

    Container& m_container;
    TableFacts& m_facts;
    const ContainerTableReader& m_readTable;
    const ContainerObject* m_table = nullptr;
    std::vector<std::string> m_names;
    std::vector<std::string> m_longNames;  // empty when the container's columns do not fit
    std::vector<ColumnKeyBytes> m_keyBytes;
    std::map<std::int32_t, ParentTable> m_parents;
};

// A stored path resolved from folder, each part matched without ASCII case; backslashes
// separate parts. An absolute path names another machine's folders: its file is looked for in
// folder by name alone.
std::optional<std::string> resolveStoredPath(const std::string& folder, std::string_view stored,
                                             FolderListings& listings) {
    std::string path(stored);
    std::ranges::replace(path, '\\', '/');
    const bool absolute =
        path.starts_with('/') ||
        (path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')));
    if (absolute)
        path = std::string(lastComponent(path));
    std::string current = folder;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            current = pathInFolder(current, part);
            continue;
        }
        const auto matches = listings.companionsOf(pathInFolder(current, part));
        const auto match = matches.find(lowerAscii(splitExtension(part).second));
        if (match == matches.end())
            return std::nullopt;
        current = match->second;
    }
    if (current == folder)
        return std::nullopt;
    return current;
}

ContainerFile containerFileOf(CompanionFile& file) {
    return {[&file](std::uint64_t offset, std::size_t count) { return file.read(offset, count); },
            file.size()};
}

}  // namespace

std::shared_ptr<const ParsedContainer> parseDatabaseContainer(const ContainerFile& container,
                                                              const ContainerFile& memo) {
    return std::make_shared<const ParsedContainer>(container, memo);
}

void readDatabaseContainer(const ParsedContainer& parsed, const ContainerFile& memo,
                           std::string_view tableFileName, TableFacts& facts,
                           const ContainerTableReader& readTable) {
    const ContainerObject* table = parsed.tableInFile(tableFileName);
    if (!table) {
        facts.warn(WarningCode::DatabaseMismatch,
                   "the database container does not list this table");
        return;
    }
    Container reader(parsed, memo, facts);
    TableReading(reader, facts, readTable).read(*table);
}

void readDatabaseContainer(const ContainerFile& container, const ContainerFile& memo,
                           std::string_view tableFileName, TableFacts& facts,
                           const ContainerTableReader& readTable) {
    readDatabaseContainer(*parseDatabaseContainer(container, memo), memo, tableFileName, facts,
                          readTable);
}

void addDatabaseFacts(const std::string& tablePath, TableFacts& facts,
                      const LinkedTableReader& readLinked, FolderListings& listings,
                      ContainerCache* containers) {
    if (!facts.xbase || !facts.xbase->backlink || facts.xbase->backlink->empty())
        return;
    facts.database = DatabaseFacts{*facts.xbase->backlink, false, std::nullopt, std::nullopt};
    const std::string& shown = *facts.xbase->backlink;
    const auto containerPath =
        resolveStoredPath(folderOf(tablePath), facts.xbase->storedBacklink, listings);
    if (!containerPath) {
        facts.warn(WarningCode::DatabaseMissing,
                   "the table belongs to the database container \"" + shown +
                       "\", which does not stand where its backlink says");
        return;
    }
    try {
        // Identities first: a container the run has parsed in this state is not opened again.
        const FileIdentity containerIdentity = identifyFile(*containerPath);
        const auto memos = listings.companionsOf(*containerPath);
        const auto memoPath = memos.find(".dct");
        if (memoPath == memos.end())
            throw EngineError("its memo file (.dct) is missing");
        const FileIdentity memoIdentity = identifyFile(memoPath->second);
        // Opens the memo, as it was identified, for reads within budget.
        const auto openMemo = [&](std::uint64_t budget) {
            auto file = std::make_unique<CompanionFile>(memoPath->second, budget);
            if (file->identity() != memoIdentity)
                throw EngineError("its memo file changed while it was read");
            return file;
        };
        const auto parse = [&] {
            CompanionFile containerFile(*containerPath,
                                        FirstReadBytes + MaxHeaderBytes + MaxContainerBytes);
            if (containerFile.identity() != containerIdentity)
                throw EngineError("it changed while it was read");
            // The parse looks into the memo for every table's file, on a budget of its own.
            const auto parseMemo = openMemo(MaxMemoBytes);
            return parseDatabaseContainer(containerFileOf(containerFile),
                                          containerFileOf(*parseMemo));
        };
        const auto parsed =
            containers ? containers->obtain({containerIdentity, memoIdentity}, parse) : parse();
        // Opened at the first property read: a table the container does not list needs none.
        std::unique_ptr<CompanionFile> memoFile;
        const ContainerFile memo{[&](std::uint64_t offset, std::size_t count) {
                                     if (!memoFile)
                                         memoFile = openMemo(MaxMemoBytes);
                                     return memoFile->read(offset, count);
                                 },
                                 memoIdentity.size};
        const std::string containerFolder = folderOf(*containerPath);
        // Tables the container lists under several names are read once.
        std::map<std::string, std::optional<LinkedTable>> linkedTables;
        const ContainerTableReader readTable =
            [&](std::string_view storedPath) -> std::optional<LinkedTable> {
            const auto path = resolveStoredPath(containerFolder, storedPath, listings);
            if (!path)
                return std::nullopt;
            auto linked = linkedTables.find(*path);
            if (linked == linkedTables.end())
                linked = linkedTables.emplace(*path, readLinked(*path)).first;
            return linked->second;
        };
        TableFacts read = facts;
        read.database->found = true;
        readDatabaseContainer(*parsed, memo, fileNameOf(tablePath), read, readTable);
        facts = std::move(read);
    } catch (const EngineError& error) {
        facts.warn(WarningCode::DatabaseUnreadable,
                   "the database container \"" + shown + "\" cannot be read: " + error.fault());
    }
}
