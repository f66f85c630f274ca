// Everything a table's header states, beside the column list the report reads: format and
// version, counts, code page, flags, per-column details, companion files and the
// inconsistencies the readers tolerate. Filled by the same reader pass as the column list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FieldType.h"

enum class TableFormat { Xbase, Paradox };

// Where the code page of the names came from, in the order the engine asks.
enum class CodePageSource {
    Option,           // given by the user (--encoding)
    Cpg,              // a .cpg file beside the table
    DriverName,       // dBASE level 7 language driver name
    LanguageDriver,   // xBase header byte 29
    ParadoxCodePage,  // Paradox header word 0x6A
    Utf8,             // no mark; every name is valid UTF-8
    Detected,         // no mark; detected from the name bytes
    Fallback,         // no mark; each name as UTF-8 if valid, else Windows-1252
};

// "cpg", "driverName", ...: the stable spelling scripts see.
std::string_view codePageSourceName(CodePageSource source);

struct CodePageFacts {
    std::string name;  // as iconv spells it ("CP1252", "BIG5"); for Fallback "CP1252"
    CodePageSource source = CodePageSource::Fallback;
};

// Stable warning codes.
namespace WarningCode {
inline constexpr std::string_view RecordLengthMismatch = "record-length-mismatch";
inline constexpr std::string_view HeaderLengthMismatch = "header-length-mismatch";
inline constexpr std::string_view NoTerminator = "no-terminator";
inline constexpr std::string_view UnknownVersion = "unknown-version";
inline constexpr std::string_view DuplicateName = "duplicate-name";
inline constexpr std::string_view UnknownType = "unknown-type";
inline constexpr std::string_view InvalidNameBytes = "invalid-name-bytes";
inline constexpr std::string_view MemoMissing = "memo-missing";
inline constexpr std::string_view FileTruncated = "file-truncated";
inline constexpr std::string_view FileTooLong = "file-too-long";
inline constexpr std::string_view PasswordNotChecked = "password-not-checked";
inline constexpr std::string_view IndexMissing = "index-missing";
inline constexpr std::string_view IndexUnreadable = "index-unreadable";
inline constexpr std::string_view IndexForeign = "index-foreign";
inline constexpr std::string_view ValStale = "val-stale";
inline constexpr std::string_view DatabaseMissing = "database-missing";
inline constexpr std::string_view DatabaseUnreadable = "database-unreadable";
inline constexpr std::string_view DatabaseMismatch = "database-mismatch";
inline constexpr std::string_view ReferencesLeftOut = "references-left-out";
}  // namespace WarningCode

// Something the header gets wrong that the engine reads past. Never an error.
struct TableWarning {
    std::string code;     // one of WarningCode
    std::string message;  // plain words, lower case, UTF-8 and readable (no control bytes)

    friend bool operator==(const TableWarning&, const TableWarning&) = default;
};

struct AutoIncrementFacts {
    std::int64_t next = 0;
    std::int64_t step = 1;

    friend bool operator==(const AutoIncrementFacts&, const AutoIncrementFacts&) = default;
};

// What a companion file (a validity-check file, a database container, dBASE level 7 field
// properties) says of a column; nothing where no file says. Values are text in the column's
// type: numbers in decimal, dates YYYY-MM-DD, times HH:MM:SS, timestamps YYYY-MM-DDTHH:MM:SS,
// logicals true/false; xBase expressions as stored.
struct ColumnRules {
    std::optional<std::string> longName;  // Visual FoxPro container: the name before it was cut
    std::optional<std::string> comment;
    std::optional<std::string> defaultValue;
    std::optional<bool> required;
    std::optional<std::string> minimum;
    std::optional<std::string> maximum;
    std::optional<std::string> picture;  // Paradox picture string
    std::optional<std::string> rule;     // validation rule expression
    std::optional<std::string> lookup;   // Paradox table lookup: the table named
    // A container's default is an xBase expression evaluated for each new record; a Paradox
    // .val or dBASE level 7 default is a value.
    bool defaultIsExpression = false;

    friend bool operator==(const ColumnRules&, const ColumnRules&) = default;
};

// A column's rules, kept apart from the column: most columns have none, and room for every rule
// in each column would make a wide table's facts several times larger. Reading gives the rules
// or an empty set; writing makes them on first use.
class SparseRules {
public:
    SparseRules() = default;
    SparseRules(const SparseRules& other) { *this = other; }
    SparseRules& operator=(const SparseRules& other) {
        if (this != &other)
            m_rules = other.m_rules ? std::make_unique<ColumnRules>(*other.m_rules) : nullptr;
        return *this;
    }
    SparseRules(SparseRules&&) noexcept = default;
    SparseRules& operator=(SparseRules&&) noexcept = default;
    ~SparseRules() = default;

    const ColumnRules& operator*() const { return m_rules ? *m_rules : none(); }
    const ColumnRules* operator->() const { return &**this; }
    ColumnRules& operator*() {
        if (!m_rules)
            m_rules = std::make_unique<ColumnRules>();
        return *m_rules;
    }
    ColumnRules* operator->() { return &**this; }

private:
    static const ColumnRules& none() {
        static const ColumnRules empty;
        return empty;
    }
    std::unique_ptr<ColumnRules> m_rules;
};

struct ColumnFacts {
    std::uint32_t number = 0;  // 1-based position among the header's descriptors
    std::string name;          // UTF-8 and readable, duplicates renamed as the report shows them
    TFieldType kind = ftUnknown;
    std::uint16_t size = 0;
    std::int32_t precision = 0;
    std::uint8_t nativeType = 0;   // the xBase type letter or the Paradox type code
    std::string nativeTypeName;    // "Character", "Alpha", ...; "unknown" for anything else
    std::uint16_t length = 0;      // the length byte as stored
    std::uint8_t decimals = 0;     // the decimal byte as stored (xBase only)
    std::optional<bool> nullable;  // only Visual FoxPro says; nothing elsewhere
    bool binary = false;           // Visual FoxPro: no code-page translation
    bool system = false;           // Visual FoxPro hidden column (_NullFlags); not in the report
    bool indexed = false;          // dBASE IV/7 production index tag
    bool key = false;              // part of the Paradox primary key
    std::optional<AutoIncrementFacts> autoIncrement;
    SparseRules rules;
};

struct XbaseFacts {
    bool structuralIndex = false;         // byte 28 bit 0: .cdx (FoxPro) or production .mdx (dBASE)
    bool memo = false;                    // byte 28 bit 1 (FoxPro family only)
    bool databaseContainer = false;       // byte 28 bit 2 (FoxPro family only)
    std::optional<std::string> backlink;  // Visual FoxPro: its database (.dbc), empty if free
    // FoxBASE, FoxPro or Visual FoxPro, as the header reader decides from the version byte and
    // the companion files: what a type letter, the flags and the memo file mean.
    bool foxPro = false;
    std::string storedBacklink{};  // the backlink as stored, to find the container by
};

struct ParadoxFacts {
    std::uint8_t fileType = 0;     // 0 keyed table, 2 table without key
    std::uint32_t blockSize = 0;   // bytes
    std::uint32_t blocksUsed = 0;  // data blocks in the file
    std::uint32_t keyFieldCount = 0;
    std::uint8_t sortOrderCode = 0;
    std::string sortOrder;  // the name stored after the field numbers (4.x and later), if any
    std::int64_t autoIncrementNext = 0;
    bool writeProtected = false;
    std::string tableName;  // as stored in the header, readable; often a temporary name
};

// The layout of an index file, named as its usual extension is ("xnn" and "xgn" for the
// numbered Paradox secondary indexes).
enum class IndexType { Cdx, Idx, Mdx, Ntx, Ndx, Nsx, Px, Xnn, Xgn };

// "cdx", "px", ...: the stable spelling scripts see.
std::string_view indexTypeName(IndexType type);
// The type a stable spelling names; nothing for any other text.
std::optional<IndexType> indexTypeNamed(std::string_view name);

// One index tag, or one index file that holds a single index. Field names are the names the
// report shows for the table's columns.
struct IndexFacts {
    std::string file;  // name as on disk
    IndexType type = IndexType::Cdx;
    std::optional<std::string> tag;         // the stored tag or index name
    std::optional<std::string> expression;  // xBase key expression as stored
    std::optional<std::string> filter;      // xBase FOR expression
    // Columns in key order: always for Paradox; for xBase only when the expression is exactly
    // one column name (or a container's long name of one).
    std::optional<std::vector<std::string>> fields;
    std::vector<bool> descendingFields;  // Paradox: per field in fields, when it says
    bool unique = false;                 // the index keeps each key once
    bool candidate = false;              // Visual FoxPro candidate or primary tag
    bool descending = false;
    bool primary = false;  // Paradox .px; the tag a container names as primary key
    // xBase: the bytes of each key, where the index file says (.cdx, .idx, .ndx); what tells
    // which column a container's key expression names when its long name is another's name.
    std::optional<std::uint16_t> keyLength = {};

    friend bool operator==(const IndexFacts&, const IndexFacts&) = default;
};

// The index tags whose keys a dBASE level 7 integrity rule ties, as the rule names them.
struct KeyTags {
    std::string child;   // this table's
    std::string parent;  // the parent table's

    friend bool operator==(const KeyTags&, const KeyTags&) = default;
};

// A foreign key where this table is the child.
struct ReferenceFacts {
    std::vector<std::string> fields;
    std::string table;  // the parent as named
    std::optional<std::vector<std::string>> tableFields;
    std::optional<std::string> onUpdate;  // "cascade", "restrict"
    std::optional<std::string> onDelete;
    // dBASE level 7: what fields and tableFields are found from once the index files are read.
    std::optional<KeyTags> keyTags{};

    friend bool operator==(const ReferenceFacts&, const ReferenceFacts&) = default;
};

// The Visual FoxPro database container a table's backlink names.
struct DatabaseFacts {
    std::string file;  // the backlink as stored, readable
    bool found = false;
    std::optional<std::string> longName;  // the table's long name in the container
    std::optional<std::string> comment;

    friend bool operator==(const DatabaseFacts&, const DatabaseFacts&) = default;
};

struct MemoFileFacts {
    std::string name;  // the file found, or the name it would have; bytes as on disk
    bool found = false;
};

struct CompanionFacts {
    std::optional<MemoFileFacts> memo;  // only when the header says the table has a memo file
    std::vector<std::string> indexes;   // index files found (.cdx .mdx .ndx .px .xnn .ynn ...)
    std::optional<std::string> cpg;     // file names as on disk (not yet made readable)
    std::optional<std::string> val;
};

struct TableFacts {
    std::string path;  // the table file as opened; bytes as given, not yet made readable
    TableFormat format = TableFormat::Xbase;
    std::string family;             // "dBASE", "dBASE II", "FoxPro", "Visual FoxPro", "Paradox"
    std::string version;            // plain name: "dBASE IV with memo", "Paradox 5.0"
    std::uint32_t versionCode = 0;  // xBase version byte; Paradox file version byte
    std::uint64_t fileSize = 0;
    std::uint64_t headerLength = 0;
    std::uint64_t recordLength = 0;
    std::uint64_t recordCount = 0;          // as the header states it
    std::optional<std::string> lastUpdate;  // "YYYY-MM-DD"; nothing when not a real date
    CodePageFacts codePage;
    bool encrypted = false;
    std::optional<XbaseFacts> xbase;
    std::optional<ParadoxFacts> paradox;
    std::vector<ColumnFacts> columns;  // every descriptor, system columns included
    CompanionFacts files;
    // What the companion files say of the schema: index tags in file-name order, then in the
    // order each file defines them; foreign keys; the container.
    std::vector<IndexFacts> indexes;
    std::vector<ReferenceFacts> references;
    std::optional<DatabaseFacts> database;
    std::vector<TableWarning> warnings;

    void warn(std::string_view code, std::string message) {
        warnings.push_back({std::string(code), std::move(message)});
    }
};

// The families the header reader decided, asked in one place.
inline bool isVisualFoxPro(const TableFacts& facts) {
    return facts.family == "Visual FoxPro";
}
inline bool isFoxProFamily(const TableFacts& facts) {
    return facts.family == "FoxPro" || isVisualFoxPro(facts);
}

// Warns when the file is shorter than the header and its units (records or blocks) need, or
// longer by more than slack bytes.
void checkFileSize(TableFacts& facts, std::uint64_t units, std::uint64_t unitSize,
                   std::string_view unitName, std::uint64_t slack);
