// The statements around a table's rows that the schema alone does not need: the column that
// marks deleted records, and the identity continued past the rows loaded.
#pragma once

#include <string>
#include <vector>

#include "CreateTableSql.h"
#include "SqlScript.h"
#include "TableFacts.h"

// A name for the deleted-record column that none of the table's columns has (without case).
std::string deletedColumnName(const std::vector<std::string>& columns);

// ALTER TABLE adding the boolean column that marks deleted records.
std::string addDeletedColumnSql(const std::string& table, const std::string& column,
                                SqlDialect dialect);

// PostgreSQL: for each identity column, its sequence set so that the next value is above
// both the header's next value and the largest value loaded. Empty when there is none.
std::string continueIdentitiesSql(const TableFacts& facts, const SqlTableNames& names);
