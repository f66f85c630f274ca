// xBase index keys, FOR filters and stored values as SQL, through a strict tokenizer: what is
// not on the short list of known forms does not translate, and no text from a file ever reaches
// the SQL except as a quoted identifier or a string literal built here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CreateTableSql.h"

enum class SqlValueType { Text, Number, Date, Time, Timestamp, Logical, Other };

struct SqlColumn {
    std::string identifier;  // quoted
    SqlValueType type = SqlValueType::Other;
    std::size_t width = 0;      // characters of a fixed-width text column, blank-padded in xBase
    bool numberAsText = false;  // a number kept as text: compared as a number only through CAST
};

// The column an expression names (any case), or nullptr.
using SqlColumnLookup = std::function<const SqlColumn*(std::string_view name)>;

struct SqlKey {
    std::string text;                  // the key as SQL
    std::vector<std::string> columns;  // quoted identifiers, when the key is plain columns only
};

// An index key: a column, UPPER()/LOWER(), "+" between character values (each padded to its
// column's width, as xBase joins them), DTOS() of a date column, STR() of a numeric column with
// constant width and decimals. A column may be named FIELD->X, or ALIAS->X and ALIAS.X with
// one of the table's own names (any case).
std::optional<SqlKey> translateKey(std::string_view expression, const SqlColumnLookup& columns,
                                   SqlDialect dialect,
                                   const std::vector<std::string>& tableNames = {});

// A FOR filter: comparisons of such keys with each other and with number and string literals,
// logical columns, .T./.F., .AND./.OR./.NOT./! and parentheses.
std::optional<std::string> translateFilter(std::string_view expression,
                                           const SqlColumnLookup& columns, SqlDialect dialect,
                                           const std::vector<std::string>& tableNames = {});

// Whether a filter only leaves deleted records out (.NOT.DELETED(), !DELETED()).
bool filtersOnlyDeleted(std::string_view expression);

// A value stored as text in a column's type (numbers in decimal, dates YYYY-MM-DD, times
// HH:MM:SS, timestamps YYYY-MM-DDTHH:MM:SS, logicals true/false), or an xBase literal of that
// type ("text", 'text', 12.5, .T., {^2024-01-31}), as an SQL literal.
std::optional<std::string> translateValue(std::string_view value, SqlValueType type,
                                          SqlDialect dialect);

// Text as a string literal that means the same whatever the server's settings (PostgreSQL's
// E'' form keeps backslashes from ever escaping the quote); nothing for text that is not
// readable UTF-8 or holds control characters (line breaks only where asked for).
std::optional<std::string> stringLiteral(std::string_view text, SqlDialect dialect,
                                         bool lineBreaks = false);
