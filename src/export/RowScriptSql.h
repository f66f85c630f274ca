// The statements around a table's rows that the schema alone does not need: the column that
// marks deleted records, and the identity continued past the rows loaded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CreateTableSql.h"
#include "SqlScript.h"
#include "TableFacts.h"

// How the schema starts a unique index; after the rows it may have to become an ordinary one.
inline constexpr std::string_view UniqueIndex = "CREATE UNIQUE INDEX ";

// A name for the deleted-record column that none of the table's columns has (without case).
std::string deletedColumnName(const std::vector<std::string>& columns);

// ALTER TABLE adding the boolean column that marks deleted records.
std::string addDeletedColumnSql(const std::string& table, const std::string& column,
                                SqlDialect dialect);

// Keys that SqlScript handed over apart, for after the rows. PostgreSQL: each ALTER TABLE ADD
// CONSTRAINT in a DO block that, when the rows break the key, warns and makes an ordinary index
// in its place. SQLite: each a CREATE UNIQUE INDEX (the database makes it ordinary when the
// rows break it).
std::string keysAfterRowsSql(const std::string& table, const std::vector<std::string>& keys,
                             SqlDialect dialect);

// PostgreSQL: the columns' NOT NULL and CHECK rules that SqlScript handed over apart, each in
// a DO block that, when the rows break it, warns: a required column then takes nulls, a check
// holds for new rows only (NOT VALID).
std::string rulesAfterRowsSql(const std::vector<std::string>& rules);

// PostgreSQL: statements after the rows (indexes, foreign keys at the end of a run) with every
// unique index and foreign key made so that rows breaking it give a warning, not an error: an
// ordinary index in place of the unique one, the foreign key kept for new rows (NOT VALID).
std::string guardedAfterRowsSql(const std::string& statements);

// PostgreSQL: for each identity column, its sequence set so that the next value is above
// both the header's next value and the largest value loaded. Empty when there is none.
std::string continueIdentitiesSql(const TableFacts& facts, const SqlTableNames& names);
