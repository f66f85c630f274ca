/*
 * Builds, as text, the SQL that goes around a table's rows: keys, rules, indexes and foreign keys
 * once the rows are in, a column marking deleted records, and identities continued past the loaded
 * values. Nothing is run here and no state is kept; each function turns strings into a script. The
 * three functions for keys, rules and later statements cut a statement into its name and its rest,
 * then hand it to guarded(), which pairs it with a weaker fallback for PostgreSQL. They rely on
 * the exact shape the schema script gives its statements, such as quoted names and a final
 * semicolon.
 */
#include "RowScriptSql.h"

#include <algorithm>

#include "AsciiCase.h"
#include "SqlExpression.h"
#include "SqlNames.h"
#include "SqlTypes.h"

namespace {

// A name or message as a string literal. Names are readable text (control characters already
// replaced), so the literal always exists; the E'' form keeps a trailing backslash from
// escaping the quote whatever standard_conforming_strings says.
std::string literal(std::string_view text) {
    return stringLiteral(text, SqlDialect::PostgreSql).value_or("''");
}

// The end of a quoted identifier that starts text, just past its closing quote.
std::size_t identifierEnd(std::string_view text) {
    // Starts past the opening quote. A doubled quote is a quote inside the name: for "a""b" (x)
    // the pair at 2 and 3 is skipped and the quote at 5 ends the name, so 6 is returned.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '"')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '"')
            ++i;
        else
            return i + 1;
    }
    // Without a closing quote the whole text counts as the name.
    return text.size();
}

// A PL/pgSQL block that runs statement and, where the rows break what it makes, warns and
// runs fallback instead. The quoting tag is one the statements do not hold.
std::string guarded(const std::string& statement, const std::string& fallback,
                    const std::string& warning, const std::string& moreHandlers = {}) {
    // PostgreSQL ends a dollar-quoted body at the next occurrence of its tag, so a tag found in
    // either statement would cut the block short. Numbered tags are tried until neither holds it.
    std::string tag = "$tabulix$";
    for (unsigned n = 1;
         statement.find(tag) != std::string::npos || fallback.find(tag) != std::string::npos; ++n)
        tag = "$tabulix" + std::to_string(n) + "$";
    // PL/pgSQL undoes what statement did before a handler runs, so fallback starts from the state
    // before it. Errors other than those named still stop the script. The warning is passed as an
    // argument to '%', so a percent sign in a name is not taken for a placeholder.
    return "DO " + tag + " BEGIN\n  " + statement +
           "\nEXCEPTION WHEN unique_violation OR not_null_violation OR foreign_key_violation OR "
           "check_violation "
           "THEN\n  RAISE WARNING '%', " +
           literal(warning) + ";\n  " + fallback + "\n" + moreHandlers + "END " + tag + ";\n";
}

constexpr std::string_view AddForeignKey = " ADD FOREIGN KEY ";

}  // namespace

std::string keysAfterRowsSql(const std::string& table, const std::vector<std::string>& keys,
                             SqlDialect dialect) {
    const std::string quotedTable = quotedIdentifier(table);
    std::string out;
    for (const std::string& key : keys) {
        // "CONSTRAINT name PRIMARY KEY (columns)" or "CONSTRAINT name UNIQUE (columns)".
        const std::string_view clause =
            std::string_view(key).substr(std::string_view("CONSTRAINT ").size());
        // The name keeps its quotes and goes into the index statement as it is.
        const std::string name(clause.substr(0, identifierEnd(clause)));
        // The search starts past the name, since a quoted name may hold a parenthesis itself:
        // "k(1)" UNIQUE ("A") gives ("A"). The rest of the key is taken whole, so it must end with
        // its column list.
        const std::string columns(clause.substr(clause.find('(', name.size())));
        std::string index = "INDEX ";
        index.append(name).append(" ON ").append(quotedTable).append(" ").append(columns) += ';';
        // SQLite cannot add a primary or unique key to an existing table; a unique index enforces
        // the same columns.
        if (dialect == SqlDialect::Sqlite) {
            out.append("CREATE UNIQUE ").append(index) += '\n';
            continue;
        }
        std::string alter = "ALTER TABLE ";
        alter.append(quotedTable).append(" ADD ").append(key) += ';';
        std::string warning = "the rows break key ";
        warning.append(name)
            .append(" of ")
            .append(quotedTable)
            .append(": an ordinary index in its place");
        // The ordinary index can take the key's name, because the failed ALTER TABLE left nothing
        // behind that uses it.
        out += guarded(alter, "CREATE " + index, warning);
    }
    return out;
}

std::string rulesAfterRowsSql(const std::vector<std::string>& rules) {
    std::string out;
    for (const std::string& rule : rules) {
        // Each rule must be one ALTER TABLE statement whose last character is the semicolon. SET
        // NOT NULL has no NOT VALID form to fall back on, so its fallback is PL/pgSQL's empty
        // statement, NULL.
        const std::string statement = rule.substr(0, rule.size() - 1);  // without its ';'
        const std::string what = statement.substr(std::string_view("ALTER TABLE ").size());
        if (statement.ends_with(" SET NOT NULL"))
            out +=
                guarded(rule, "NULL;",
                        "the rows leave a required column empty, so it takes nulls (" + what + ")");
        else
            // Not validated, it still holds for every row added or changed later.
            out += guarded(rule, statement + " NOT VALID;",
                           "the rows break a check: it holds for new rows only (" + what + ")");
    }
    return out;
}

std::string guardedAfterRowsSql(const std::string& statements) {
    std::string out;
    std::size_t start = 0;
    while (start < statements.size()) {
        std::size_t end = statements.find('\n', start);
        // The line break belongs to the line, so a line holds at least one character here and
        // back() is valid even for a blank one.
        end = end == std::string::npos ? statements.size() : end + 1;
        std::string line = statements.substr(start, end - start);
        start = end;
        if (line.back() == '\n')
            line.pop_back();
        // Only a statement that stands whole on one line is guarded. What follows the prefix
        // starts with the index's quoted name and serves the ordinary index unchanged.
        if (line.starts_with(UniqueIndex) && line.ends_with(";")) {
            const std::string_view rest = std::string_view(line).substr(UniqueIndex.size());
            out += guarded(line, "CREATE INDEX " + std::string(rest),
                           "the rows break unique index " +
                               std::string(rest.substr(0, identifierEnd(rest))) +
                               ": an ordinary index in its place");
        } else if (line.starts_with("ALTER TABLE ") &&
                   line.find(AddForeignKey) != std::string::npos && line.ends_with(";")) {
            // The semicolon comes off so that NOT VALID can follow the statement.
            line.pop_back();
            // Not validated, it still holds for every row added or changed later.
            const std::string what = line.substr(std::string_view("ALTER TABLE ").size());
            // A parent without a matching key fails with NOT VALID too, so that case gets its own
            // handler, which only warns.
            out +=
                guarded(line + ";", line + " NOT VALID;",
                        "the rows break a foreign key: it holds for new rows only (" + what + ")",
                        // The parent's key was broken by its rows, and so not made.
                        "WHEN invalid_foreign_key THEN\n  RAISE WARNING '%', " +
                            literal("foreign key not made, its parent has no key to refer to (" +
                                    what + ")") +
                            ";\n");
        } else {
            // Other lines pass through in their order, each ended by a line break even if the last
            // had none.
            out += line + "\n";
        }
    }
    return out;
}

std::string deletedColumnName(const std::vector<std::string>& columns) {
    const auto taken = [&columns](const std::string& name) {
        return std::any_of(columns.begin(), columns.end(), [&name](const std::string& column) {
            return equalIgnoringAsciiCase(column, name);
        });
    };
    // Tries _deleted, then _deleted_1, _deleted_2 and so on.
    std::string name = "_deleted";
    for (unsigned suffix = 1; taken(name); ++suffix) name = "_deleted_" + std::to_string(suffix);
    return name;
}

std::string addDeletedColumnSql(const std::string& table, const std::string& column,
                                SqlDialect dialect) {
    // A NOT NULL column can join a table that already has rows only with a default, which those
    // rows then take.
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
        // names.columns has no entries for system columns, so index moves on for each other
        // column, identity or not. Moving this below the identity test would pair columns with
        // wrong names.
        const std::string& identifier = names.columns.at(index++);
        const SqlColumnType type = sqlColumnType(column, facts.format, SqlDialect::PostgreSql);
        if (type.type.find(" IDENTITY") == std::string::npos)
            continue;
        const std::int64_t next = column.autoIncrement ? column.autoIncrement->next : 1;
        // The final false makes the given number itself the next value. With 5 from the header and
        // 9 as the largest loaded, GREATEST(10, 5) gives 10; with no rows max is null, which
        // GREATEST ignores, giving 5. pg_get_serial_sequence parses its table argument as an
        // identifier but takes the column literally, so only the column loses its quotes.
        out += "SELECT setval(pg_get_serial_sequence(" + literal(names.table) + ", " +
               literal(unquotedIdentifier(identifier)) + "), GREATEST((SELECT max(" + identifier +
               ")::bigint FROM " + names.table + ") + 1, " +
               std::to_string(std::max<std::int64_t>(next, 1)) + "), false);\n";
    }
    return out;
}
