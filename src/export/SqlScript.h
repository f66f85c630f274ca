// The SQL of one run: every table's statements in the order they are written, as one script
// that loads as a whole. Table, index and key names are unique across the run; PostgreSQL's
// foreign keys come after every table, so the order of the tables does not matter there.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CreateTableSql.h"
#include "SqlExpression.h"
#include "SqlNames.h"
#include "SqlTypes.h"
#include "TableFacts.h"

// The names a table and its columns were given, quoted, in column order (system columns left
// out): what the rows of the table are written under.
struct SqlTableNames {
    std::string table;
    std::vector<std::string> columns;
};

// The facts of a table that the run writes after the child being written: the table named key
// (as SqlScript::tableKeyOf gives it) in folder, read now. Nothing when the run holds no such
// table, or it cannot be read without asking for anything.
using LaterTableReader = std::function<std::optional<TableFacts>(
    const std::string& childPath, const std::string& folder, const std::string& key)>;

class SqlScript {
public:
    // A table's statements in two parts, so that its rows can be loaded between them.
    struct TableStatements {
        // A comment naming its file, CREATE TABLE with its columns, keys and rules (SQLite's
        // foreign keys too), and the comments on the table and its columns.
        std::string create;
        // Its indexes, and what could not be written as a comment; loading rows needs none of it.
        std::string afterRows;
        // With keys apart: the primary and unique keys as constraint clauses ("CONSTRAINT name
        // UNIQUE (...)"), left out of CREATE TABLE for rows that may break them.
        std::vector<std::string> keys;
        // With keys apart, PostgreSQL: the columns' NOT NULL and CHECK rules as ALTER TABLE
        // statements, for after the rows (SQLite cannot add them later: its export leaves them
        // out).
        std::vector<std::string> rules;
    };

    explicit SqlScript(SqlDialect dialect);

    // Call in the order of the output.
    TableStatements statements(const TableFacts& facts);
    // Both parts joined.
    std::string table(const TableFacts& facts);
    // What comes after the last table: PostgreSQL's foreign keys; empty when there are none.
    std::string end();
    // Keys, NOT NULL and CHECK left out of CREATE TABLE and handed over apart (for loading
    // rows first: the rows are data, kept whether or not they keep the rules).
    void setKeysApart(bool apart) { m_keysApart = apart; }
    // The names of the table that table() wrote last.
    const SqlTableNames& lastNames() const { return m_lastNames; }
    // SQLite writes a foreign key inside the child's CREATE TABLE: with this, onto a parent of
    // the child's folder that the run writes later too (its name taken now, its keys planned
    // from the facts read ahead). Without it such a key is left out, as it is when the parent
    // is nowhere in the run.
    void setLaterTables(LaterTableReader reader) { m_laterTables = std::move(reader); }
    // The folded name a reference finds the table at path by.
    static std::string tableKeyOf(const std::string& path);

private:
    struct KnownColumn {
        std::string reportName;  // folded, as the report names it
        std::string longName;    // folded; empty without one
        std::string identifier;  // quoted
        std::string typeFamily;  // "integer", "varchar", ...: what a foreign key compares
    };
    struct KnownTable {
        std::string folder;
        std::string baseName;  // folded file name without extension
        std::string longName;  // folded; empty without one
        std::string path;      // readable
        std::string file;      // the path as the facts hold it
        std::string identifier;
        std::vector<KnownColumn> columns;
        std::vector<std::string> primaryKey;               // identifiers in key order
        std::vector<std::vector<std::string>> uniqueKeys;  // each sorted, the primary key too
    };
    struct PendingReference {
        std::size_t child;
        ReferenceFacts reference;
    };
    // A column on its way into CREATE TABLE.
    struct SqlColumnPlan {
        const ColumnFacts* facts = nullptr;
        std::string wanted;    // the name it should have, readable
        bool renamed = false;  // made up or cut: gives way to the names kept as they are
        SqlColumn sql;
        SqlColumnType type;
    };
    // One table's pieces while its statements are written.
    struct TableDraft {
        const TableFacts& facts;
        KnownTable known;
        std::string claimedName;  // unquoted
        std::vector<SqlColumnPlan> columns;
        std::vector<std::pair<std::string, std::string>> lines;  // definition, comment
        std::vector<std::string> constraints;                    // after the columns
        std::string indexes;
        std::string references;  // foreign keys not written, as comments
        std::string comments;    // PostgreSQL's COMMENT ON
        std::string leadingComments;
        std::vector<std::string> rules;  // TableStatements::rules
        bool ahead = false;              // planned before its turn: its keys only, no names taken
    };
    // A table planned before its turn: its name is taken, its columns and keys known.
    struct AheadTable {
        std::string claimedName;
        KnownTable known;
    };

    void nameTable(TableDraft& draft);
    void planColumns(TableDraft& draft) const;
    SqlColumnLookup columnLookup(const TableDraft& draft, bool longNamesFirst) const;
    void defineColumns(TableDraft& draft) const;
    void rulesApart(TableDraft& draft, const std::string& column, bool required,
                    const std::string& bounds, std::string& note) const;
    std::string columnDefault(const SqlColumnPlan& column, std::string& note) const;
    std::string columnBounds(const SqlColumnPlan& column, std::string& note) const;
    void writeKeysAndIndexes(TableDraft& draft);
    std::string constraintName(const TableDraft& draft, std::string_view suffix);
    void writeForeignKeys(TableDraft& draft);
    void writeTableComment(TableDraft& draft) const;
    static std::string createTable(const TableDraft& draft);

    // The FOREIGN KEY clause, or a comment saying why there is none.
    std::string foreignKey(const KnownTable& child, const ReferenceFacts& reference, bool& written);
    const KnownTable* parentOf(const KnownTable& child, const std::string& named);
    const KnownTable* laterParent(const KnownTable& child, const std::string& key);

    SqlDialect m_dialect;
    SqlNameSpace m_relations;  // tables, indexes and key constraints share one name space
    std::vector<KnownTable> m_tables;
    std::vector<PendingReference> m_references;
    LaterTableReader m_laterTables;
    std::map<std::string, AheadTable> m_ahead;  // by the path as the facts hold it
    SqlTableNames m_lastNames;
    bool m_keysApart = false;
};
