// The statements that take a table's schema into a relational database.
#pragma once

#include <string>

#include "TableFacts.h"

enum class SqlDialect { PostgreSql, Sqlite };

// One table as a script of its own (SqlScript writes the tables of a run): a comment naming
// the file, CREATE TABLE named after the file's base name (a container's long name) with its
// keys and rules, its indexes and comments, then its foreign keys (PostgreSQL). Every name is
// quoted as an identifier; for SQLite and a table without columns, a comment saying so.
std::string createTableSql(const TableFacts& facts, SqlDialect dialect);
