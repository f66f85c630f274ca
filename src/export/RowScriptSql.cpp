#include "RowScriptSql.h"

#include <algorithm>

#include "AsciiCase.h"
#include "SqlNames.h"
#include "SqlTypes.h"

namespace {

// A name as a string literal: quotes doubled; the names are readable text, free of control
// characters, and PostgreSQL reads backslashes in '' literals as they are.
std::string literal(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

}  // namespace

std::string deletedColumnName(const std::vector<std::string>& columns) {
    const auto taken = [&columns](const std::string& name) {
        return std::any_of(columns.begin(), columns.end(), [&name](const std::string& column) {
            return equalIgnoringAsciiCase(column, name);
        });
    };
    std::string name = "_deleted";
    for (unsigned suffix = 1; taken(name); ++suffix) name = "_deleted_" + std::to_string(suffix);
    return name;
}

std::string addDeletedColumnSql(const std::string& table, const std::string& column,
                                SqlDialect dialect) {
    return "ALTER TABLE " + quotedIdentifier(table) + " ADD COLUMN " + quotedIdentifier(column) +
           (dialect == SqlDialect::PostgreSql ? " boolean NOT NULL DEFAULT false"
                                              : " BOOLEAN NOT NULL DEFAULT 0") +
           ";\n";
}

std::string continueIdentitiesSql(const TableFacts& facts, const SqlTableNames& names) {
    std::string out;
    std::size_t index = 0;
    for (const ColumnFacts& column : facts.columns) {
        if (column.system)
            continue;
        const std::string& identifier = names.columns.at(index++);
        const SqlColumnType type = sqlColumnType(column, facts.format, SqlDialect::PostgreSql);
        if (type.type.find(" IDENTITY") == std::string::npos)
            continue;
        const std::int64_t next = column.autoIncrement ? column.autoIncrement->next : 1;
        out += "SELECT setval(pg_get_serial_sequence(" + literal(names.table) + ", " +
               literal(unquotedIdentifier(identifier)) + "), GREATEST((SELECT max(" + identifier +
               ")::bigint FROM " + names.table + ") + 1, " + std::to_string(std::max<std::int64_t>(next, 1)) +
               "), false);\n";
    }
    return out;
}
