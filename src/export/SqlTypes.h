// The SQL type of each native column type, and the native type as the comment beside it.
#pragma once

#include <string>

#include "CreateTableSql.h"
#include "SqlExpression.h"
#include "TableFacts.h"

// SQLite's numbers are 64-bit integers and doubles: a double keeps 15 significant digits
// through any round trip, and a decimal with a point in it always becomes a double.
inline constexpr unsigned SqliteExactDigits = 15;

struct SqlColumnType {
    std::string type;                          // as written in CREATE TABLE
    SqlValueType value = SqlValueType::Other;  // what its values compare as
    bool keptAsText = false;                   // SQLite: a number too wide to keep as one
};

SqlColumnType sqlColumnType(const ColumnFacts& column, TableFormat format, SqlDialect dialect);

// "N(20,4) Numeric", "M(4) Visual FoxPro binary memo", "Alpha(20)": how the file stores it.
std::string nativeTypeText(const ColumnFacts& column, TableFormat format);
