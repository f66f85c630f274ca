// A CREATE TABLE statement that takes a table's columns into a relational database.
#pragma once

#include <string>

#include "TableFacts.h"

enum class SqlDialect { PostgreSql, Sqlite };

// The table is named after the file's base name; every name is quoted as an identifier.
// One statement ending with ";" and a line break (for SQLite and a table without columns, a
// comment saying so).
std::string createTableSql(const TableFacts& facts, SqlDialect dialect);
