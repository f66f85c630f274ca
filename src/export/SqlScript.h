// The SQL of one run: every table's statements in the order they are written, as one script
// that loads as a whole. Table, index and key names are unique across the run; PostgreSQL's
// foreign keys come after every table, so the order of the tables does not matter there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "CreateTableSql.h"
#include "SqlNames.h"
#include "TableFacts.h"

// The names a table and its columns were given, quoted, in column order (system columns left
// out): what the rows of the table are written under.
struct SqlTableNames {
    std::string table;
    std::vector<std::string> columns;
};

class SqlScript {
public:
    explicit SqlScript(SqlDialect dialect);

    // The table's statements: a comment naming its file, CREATE TABLE with its keys and
    // rules, its indexes, and (PostgreSQL) its comments. Call in the order of the output.
    std::string table(const TableFacts& facts);
    // What comes after the last table: PostgreSQL's foreign keys; empty when there are none.
    std::string end();
    // The names of the table that table() wrote last.
    const SqlTableNames& lastNames() const { return m_lastNames; }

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
        std::string identifier;
        std::vector<KnownColumn> columns;
        std::vector<std::string> primaryKey;               // identifiers in key order
        std::vector<std::vector<std::string>> uniqueKeys;  // each sorted, the primary key too
    };
    struct PendingReference {
        std::size_t child;
        ReferenceFacts reference;
    };

    // The FOREIGN KEY clause, or a comment saying why there is none.
    std::string foreignKey(const KnownTable& child, const ReferenceFacts& reference,
                           bool& written) const;
    const KnownTable* parentOf(const KnownTable& child, const std::string& named) const;

    SqlDialect m_dialect;
    SqlNameSpace m_relations;  // tables, indexes and key constraints share one name space
    std::vector<KnownTable> m_tables;
    std::vector<PendingReference> m_references;
    SqlTableNames m_lastNames;
};
