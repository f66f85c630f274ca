#include "SqlScript.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "AsciiCase.h"
#include "PathParts.h"
#include "ReadableText.h"
#include "SqlExpression.h"
#include "SqlTypes.h"

namespace {

// Columns that every PostgreSQL table has already; a column of the same name is refused.
constexpr std::string_view PostgreSqlSystemColumns[] = {"ctid", "xmin", "xmax",
                                                        "cmin", "cmax", "tableoid"};
// SQLite keeps names with this start (any case) for its own tables.
constexpr std::string_view SqliteReservedPrefix = "sqlite_";

std::string typeFamily(const std::string& type) {
    return lowerAscii(type.substr(0, type.find_first_of("( ")));
}

// A comment that runs to the end of its line whatever the text holds: line breaks and other
// control characters are shown as U+FFFD.
std::string comment(std::string_view text) {
    return "-- " + readableText(text) + "\n";
}

// "cascade"/"restrict" as the SQL action; anything else says nothing.
std::string action(const std::optional<std::string>& rule, std::string_view when) {
    if (rule == "cascade")
        return " ON " + std::string(when) + " CASCADE";
    if (rule == "restrict")
        return " ON " + std::string(when) + " RESTRICT";
    return {};
}

// The file name without folder or extension, as a reference or a long name gives it (a
// Paradox lookup may name "..\DATA\CUSTOMER.DB" or ":ALIAS:CUSTOMER.DB").
std::string tableKey(std::string_view named) {
    const std::size_t cut = named.find_last_of("/\\:");
    if (cut != std::string_view::npos)
        named.remove_prefix(cut + 1);
    const auto [base, extension] = splitExtension(named);
    const std::string folded = lowerAscii(extension);
    return lowerAscii(folded == ".db" || folded == ".dbf" ? base : named);
}

// Characters of a text value, without the quotes of an xBase literal.
std::size_t textCharacters(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Whether a literal number fits numeric(length, decimals): its digits before the point.
bool fitsNumeric(std::string_view number, unsigned length, unsigned decimals) {
    if (!number.empty() && (number.front() == '-' || number.front() == '+'))
        number.remove_prefix(1);
    number = number.substr(0, number.find('.'));
    while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
    return number.size() <= length - std::min(length, decimals);
}

// Whether a number suits an integer column of this type family: a whole number in its range.
// Other families take any number.
bool fitsInteger(std::string_view number, const std::string& family) {
    std::int64_t low = 0;
    std::int64_t high = 0;
    if (family == "smallint") {
        low = std::numeric_limits<std::int16_t>::min();
        high = std::numeric_limits<std::int16_t>::max();
    } else if (family == "integer") {
        low = std::numeric_limits<std::int32_t>::min();
        high = std::numeric_limits<std::int32_t>::max();
    } else {
        return true;
    }
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc() && end == number.data() + number.size() && value >= low &&
           value <= high;
}

// A container's default is an expression: it becomes an SQL default only when it is a plain
// literal (a quoted string, a number, .T./.F., {^date}); SYS(2015) or a bare word is evaluated
// by the program that adds a record.
std::optional<std::string> literalExpression(std::string_view expression, SqlValueType type,
                                             SqlDialect dialect) {
    while (!expression.empty() && expression.back() == ' ') expression.remove_suffix(1);
    while (!expression.empty() && expression.front() == ' ') expression.remove_prefix(1);
    if (expression.empty())
        return std::nullopt;
    const char open = expression.front();
    switch (type) {
        case SqlValueType::Text: {
            const char close = open == '[' ? ']' : open;
            if (expression.size() < 2 || (open != '"' && open != '\'' && open != '[') ||
                expression.back() != close)
                return std::nullopt;
            const std::string_view inner = expression.substr(1, expression.size() - 2);
            if (inner.find(close) != std::string_view::npos)
                return std::nullopt;
            return stringLiteral(inner, dialect);
        }
        case SqlValueType::Logical:
        case SqlValueType::Number:
            if (open != '.' && open != '-' && open != '+' && (open < '0' || open > '9'))
                return std::nullopt;
            return translateValue(expression, type, dialect);
        case SqlValueType::Date:
            if (!expression.starts_with("{^"))
                return std::nullopt;
            return translateValue(expression, type, dialect);
        default:
            return std::nullopt;
    }
}

std::string commaList(const std::vector<std::string>& items) {
    std::string list;
    for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
    return list;
}

}  // namespace

SqlScript::SqlScript(SqlDialect dialect)
    : m_dialect(dialect),
      m_relations(dialect == SqlDialect::PostgreSql ? PostgreSqlNameBytes : 0) {}

std::string SqlScript::table(const TableFacts& facts) {
    TableStatements parts = statements(facts);
    return parts.create + parts.afterRows;
}

std::string SqlScript::tableKeyOf(const std::string& path) {
    return lowerAscii(readableText(splitExtension(fileNameOf(path)).first));
}

SqlScript::TableStatements SqlScript::statements(const TableFacts& facts) {
    TableDraft draft{facts, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    nameTable(draft);
    planColumns(draft);
    m_lastNames.table = draft.known.identifier;
    m_lastNames.columns.clear();
    for (const SqlColumnPlan& plan : draft.columns)
        m_lastNames.columns.push_back(plan.sql.identifier);
    const std::string fileComment = comment(facts.path);
    if (m_dialect == SqlDialect::Sqlite && draft.columns.empty())
        return {fileComment +
                    comment(draft.claimedName + " has no columns, and SQLite cannot create a table "
                                                "without any"),
                {},
                {},
                {}};
    defineColumns(draft);
    writeKeysAndIndexes(draft);
    writeForeignKeys(draft);
    writeTableComment(draft);

    std::vector<std::string> keys;
    if (m_keysApart) {
        // Foreign keys stay: SQLite takes them only here and checks none of the rows loaded.
        const auto key = std::stable_partition(
            draft.constraints.begin(), draft.constraints.end(),
            [](const std::string& constraint) { return !constraint.starts_with("CONSTRAINT "); });
        keys.assign(key, draft.constraints.end());
        draft.constraints.erase(key, draft.constraints.end());
    }
    TableStatements out{fileComment + draft.leadingComments + createTable(draft) + draft.comments,
                        draft.indexes + draft.references, std::move(keys), std::move(draft.rules)};
    // A walk may hold many thousand tables: only a table with a key can be a parent, and only a
    // child still waiting for its foreign keys needs its columns later.
    if (draft.known.uniqueKeys.empty() &&
        !(m_dialect == SqlDialect::PostgreSql && !facts.references.empty()))
        draft.known.columns = {};
    m_tables.push_back(std::move(draft.known));
    m_ahead.erase(facts.path);
    return out;
}

// The table's name: the file's base name, or its long name in a container.
void SqlScript::nameTable(TableDraft& draft) {
    const TableFacts& facts = draft.facts;
    KnownTable& known = draft.known;
    known.path = readableText(facts.path);
    known.file = facts.path;
    known.folder = folderOf(facts.path);
    const std::string baseName = readableText(splitExtension(fileNameOf(facts.path)).first);
    known.baseName = lowerAscii(baseName);
    std::string tableName = baseName;
    if (facts.database && facts.database->longName && !facts.database->longName->empty()) {
        tableName = readableText(*facts.database->longName);
        known.longName = lowerAscii(tableName);
    }
    if (tableName.empty())
        tableName = "table";
    if (lowerAscii(tableName).starts_with(SqliteReservedPrefix))
        tableName = "t_" + tableName;
    // A foreign key onto the table was written before its turn, under the name it took then.
    const auto ahead = m_ahead.find(facts.path);
    draft.claimedName =
        ahead != m_ahead.end() ? ahead->second.claimedName : m_relations.claim(tableName);
    known.identifier = quotedIdentifier(draft.claimedName);
}

// Every final column name and type in one place: names kept as they are first, then made-up
// and cut ones, all unique without case, none a name the database keeps for itself.
void SqlScript::planColumns(TableDraft& draft) const {
    std::vector<SqlColumnPlan>& plans = draft.columns;
    SqlNameSpace names(m_dialect == SqlDialect::PostgreSql ? PostgreSqlNameBytes : 0);
    for (const std::string_view reserved : PostgreSqlSystemColumns) names.take(reserved);
    for (const ColumnFacts& column : draft.facts.columns) {
        if (column.system)
            continue;
        SqlColumnPlan plan;
        plan.facts = &column;
        plan.wanted = readableText(column.rules->longName.value_or(column.name));
        plan.type = sqlColumnType(column, draft.facts.format, m_dialect);
        if (plan.wanted.empty()) {
            plan.wanted = readableText(column.name);
            if (plan.wanted.empty())
                plan.wanted = "column_" + std::to_string(column.number);
            plan.renamed = column.name.empty();
        }
        plan.renamed = plan.renamed || !names.fits(plan.wanted);
        plan.sql.type = plan.type.value;
        plan.sql.width = column.size;
        plan.sql.numberAsText = plan.type.keptAsText;
        plans.push_back(std::move(plan));
    }
    for (SqlColumnPlan& plan : plans) {
        if (!plan.renamed && names.take(plan.wanted))
            plan.sql.identifier = quotedIdentifier(plan.wanted);
    }
    for (SqlColumnPlan& plan : plans) {
        if (plan.sql.identifier.empty())
            plan.sql.identifier = quotedIdentifier(names.claim(plan.wanted));
        draft.known.columns.push_back(
            {lowerAscii(plan.facts->name),
             lowerAscii(readableText(plan.facts->rules->longName.value_or(""))),
             plan.sql.identifier, typeFamily(plan.type.type)});
    }
}

// The column a key or filter names. A table of a container names its columns by their long
// names first: a long name may be another column's short name.
SqlColumnLookup SqlScript::columnLookup(const TableDraft& draft, bool longNamesFirst) const {
    const std::vector<SqlColumnPlan>& plans = draft.columns;
    return [&plans, longNamesFirst](std::string_view name) -> const SqlColumn* {
        const auto byShortName = [&]() -> const SqlColumn* {
            for (const SqlColumnPlan& plan : plans) {
                if (equalIgnoringAsciiCase(plan.facts->name, name))
                    return &plan.sql;
            }
            return nullptr;
        };
        const auto byLongName = [&]() -> const SqlColumn* {
            for (const SqlColumnPlan& plan : plans) {
                if (plan.facts->rules->longName &&
                    equalIgnoringAsciiCase(*plan.facts->rules->longName, name))
                    return &plan.sql;
            }
            return nullptr;
        };
        const SqlColumn* first = longNamesFirst ? byLongName() : byShortName();
        return first ? first : longNamesFirst ? byShortName() : byLongName();
    };
}

// Each column's line: name, type, NOT NULL, DEFAULT, CHECK, and as its comment the native type
// and the rules SQL does not take; PostgreSQL's COMMENT ON for its comment.
void SqlScript::defineColumns(TableDraft& draft) const {
    for (const SqlColumnPlan& plan : draft.columns) {
        const ColumnRules& rules = *plan.facts->rules;
        const std::string& name = plan.sql.identifier;
        std::string definition = name + " " + plan.type.type;
        std::string note = nativeTypeText(*plan.facts, draft.facts.format);
        const auto addNote = [&note](std::string_view label, std::string_view text) {
            note += "; " + std::string(label) + " " + readableText(text);
        };
        if (plan.type.keptAsText)
            note += "; kept as text: more digits than SQLite's numbers hold exactly";
        const bool required = rules.required == true;
        const std::string defaultValue = columnDefault(plan, note);
        const std::string bounds = columnBounds(plan, note);
        if (!m_keysApart) {
            definition.append(required ? " NOT NULL" : "").append(defaultValue).append(bounds);
        } else {
            definition += defaultValue;
            rulesApart(draft, name, required, bounds, note);
        }
        if (rules.rule)
            addNote("rule", *rules.rule);
        if (rules.picture)
            addNote("picture", *rules.picture);
        if (rules.lookup)
            addNote("lookup in", *rules.lookup);
        if (rules.comment) {
            const auto text = stringLiteral(readableLines(*rules.comment), m_dialect, true);
            if (m_dialect == SqlDialect::PostgreSql && text)
                draft.comments.append("COMMENT ON COLUMN ")
                    .append(draft.known.identifier)
                    .append(".")
                    .append(name)
                    .append(" IS ")
                    .append(*text)
                    .append(";\n");
            else
                addNote("comment:", *rules.comment);
        }
        draft.lines.emplace_back(std::move(definition), std::move(note));
    }
}

// A column's NOT NULL and CHECK for rows loaded before them: PostgreSQL adds them after the
// rows; SQLite cannot, so its column says in its comment what was left out.
void SqlScript::rulesApart(TableDraft& draft, const std::string& column, bool required,
                           const std::string& bounds, std::string& note) const {
    const std::string alter = "ALTER TABLE " + draft.known.identifier;
    if (m_dialect == SqlDialect::PostgreSql) {
        if (required)
            draft.rules.push_back(alter + " ALTER COLUMN " + column + " SET NOT NULL;");
        if (!bounds.empty())
            draft.rules.push_back(alter + " ADD" + bounds + ";");
        return;
    }
    if (required)
        note += "; required";
    if (!bounds.empty())
        note += ";" + bounds;
    if (required || !bounds.empty())
        note += " (not enforced: SQLite adds no rule after the rows, which are kept as they are)";
}

// " DEFAULT value", or nothing and the default in the column's comment.
std::string SqlScript::columnDefault(const SqlColumnPlan& column, std::string& note) const {
    const ColumnRules& rules = *column.facts->rules;
    if (!rules.defaultValue)
        return {};
    const ColumnFacts& facts = *column.facts;
    std::optional<std::string> value;
    if (facts.autoIncrement) {
        note += "; default " + readableText(*rules.defaultValue) +
                " not written: the column counts by itself";
        return {};
    }
    if (rules.defaultIsExpression)
        value = literalExpression(*rules.defaultValue, column.type.value, m_dialect);
    else
        value = translateValue(*rules.defaultValue, column.type.value, m_dialect);
    if (value && column.type.value == SqlValueType::Text && facts.size > 0 &&
        textCharacters(*rules.defaultValue) > facts.size)
        value.reset();
    if (value && column.type.value == SqlValueType::Number && facts.length > 0 &&
        (facts.nativeType == 'N' || facts.nativeType == 'F') &&
        !fitsNumeric(*value, facts.length, facts.decimals))
        value.reset();
    if (value && column.type.value == SqlValueType::Number &&
        !fitsInteger(*value, typeFamily(column.type.type)))
        value.reset();
    // SQLite would store a wide number as a double in a column that keeps it as text.
    if (value && column.type.keptAsText)
        value = stringLiteral(*value, m_dialect);
    if (value)
        return " DEFAULT " + *value;
    note += "; default " + readableText(*rules.defaultValue);
    return {};
}

// " CHECK (...)" from the column's minimum and maximum; what does not translate goes into its
// comment.
std::string SqlScript::columnBounds(const SqlColumnPlan& column, std::string& note) const {
    const ColumnRules& rules = *column.facts->rules;
    const SqlValueType type = column.type.value;
    const bool comparable =
        type == SqlValueType::Number || type == SqlValueType::Date || type == SqlValueType::Time ||
        (m_dialect == SqlDialect::PostgreSql && type == SqlValueType::Timestamp);
    std::vector<std::string> bounds;
    for (const auto& [bound, op, label] : {std::tuple{&rules.minimum, ">=", "minimum"},
                                           std::tuple{&rules.maximum, "<=", "maximum"}}) {
        if (!*bound)
            continue;
        const auto value = comparable && !column.type.keptAsText
                               ? translateValue(**bound, type, m_dialect)
                               : std::nullopt;
        if (value)
            bounds.push_back(column.sql.identifier + " " + op + " " + *value);
        else
            note += "; " + std::string(label) + " " + readableText(**bound);
    }
    if (bounds.empty())
        return {};
    std::string check = " CHECK (" + bounds.front();
    for (std::size_t i = 1; i < bounds.size(); ++i) check += " AND " + bounds[i];
    return check + ")";
}

// "<table>_<what>", the table's name cut first, so the part that tells them apart stays.
std::string SqlScript::constraintName(const TableDraft& draft, std::string_view suffix) {
    if (draft.ahead)
        return {};  // taken when the table's turn comes
    if (m_dialect != SqlDialect::PostgreSql)
        return quotedIdentifier(m_relations.claim(draft.claimedName + "_" + std::string(suffix)));
    constexpr std::size_t limit = PostgreSqlNameBytes;
    const std::string_view what = cutUtf8(suffix, limit / 2);
    return quotedIdentifier(
        m_relations.claim(std::string(cutUtf8(draft.claimedName, limit - what.size() - 1)) + "_" +
                          std::string(what)));
}

// The primary key and the unique keys a database enforces as constraints; every other index
// as CREATE INDEX, or a comment saying why it is not there.
void SqlScript::writeKeysAndIndexes(TableDraft& draft) {
    const TableFacts& facts = draft.facts;
    KnownTable& known = draft.known;
    const SqlColumnLookup byName = columnLookup(draft, false);
    const SqlColumnLookup inExpression = columnLookup(draft, facts.database.has_value());
    std::vector<std::string> tableNames{known.baseName};
    if (!known.longName.empty())
        tableNames.push_back(known.longName);
    for (const SqlColumnPlan& plan : draft.columns) {
        if (plan.facts->key)
            known.primaryKey.push_back(plan.sql.identifier);
    }
    for (const IndexFacts& index : facts.indexes) {
        const bool paradox = facts.format == TableFormat::Paradox;
        const std::string label = "index " + readableText(index.tag.value_or(index.file)) + " of " +
                                  readableText(index.file);
        // Paradox names the fields; xBase gives an expression, and the fields when it is
        // exactly one column.
        std::optional<SqlKey> key;
        std::vector<std::string> parts;
        if (paradox || !index.expression || index.fields) {
            if (index.fields && !index.fields->empty()) {
                key = SqlKey{};
                for (std::size_t i = 0; i < index.fields->size(); ++i) {
                    const SqlColumn* column = byName((*index.fields)[i]);
                    if (!column) {
                        key.reset();
                        break;
                    }
                    const bool descending = i < index.descendingFields.size()
                                                ? index.descendingFields[i]
                                                : index.descending;
                    key->columns.push_back(column->identifier);
                    parts.push_back(column->identifier + (descending ? " DESC" : ""));
                }
            }
        } else {
            key = translateKey(*index.expression, inExpression, m_dialect, tableNames);
            // PostgreSQL takes an expression as a key only in parentheses.
            if (key)
                parts.push_back((key->columns.empty() ? "(" + key->text + ")" : key->text) +
                                (index.descending ? " DESC" : ""));
        }
        std::optional<std::string> filter;
        if (key && index.filter && filtersOnlyDeleted(*index.filter)) {
            draft.indexes += comment(label + ": FOR " + *index.filter +
                                     " left out: deleted records are never loaded, so the "
                                     "index over the loaded rows is the same");
        } else if (key && index.filter) {
            filter = translateFilter(*index.filter, inExpression, m_dialect, tableNames);
            if (!filter)
                key.reset();
        }
        if (!key) {
            draft.indexes +=
                comment(label + " not translated: key " + index.expression.value_or("(none)") +
                        (index.filter ? " for " + *index.filter : ""));
            continue;
        }
        // The tag's name, else its fields': what tells the table's indexes apart.
        std::string suffix = index.tag ? readableText(*index.tag) : std::string();
        if (suffix.empty() && index.fields) {
            for (const std::string& field : *index.fields)
                suffix += (suffix.empty() ? "" : "_") + readableText(field);
        }
        if (suffix.empty())
            suffix = "index";
        const bool plain = !key->columns.empty() && !filter;
        std::vector<std::string> sorted = key->columns;
        std::sort(sorted.begin(), sorted.end());
        if (index.primary && index.type == IndexType::Px) {
            if (known.primaryKey.empty())
                known.primaryKey = key->columns;
            continue;
        }
        const bool enforced = index.primary || index.candidate || (paradox && index.unique);
        if (index.primary && plain && known.primaryKey.empty()) {
            known.primaryKey = key->columns;
            continue;
        }
        if (enforced && plain) {
            std::vector<std::string> primary = known.primaryKey;
            std::sort(primary.begin(), primary.end());
            if (sorted != primary && std::find(known.uniqueKeys.begin(), known.uniqueKeys.end(),
                                               sorted) == known.uniqueKeys.end()) {
                std::string constraint = "CONSTRAINT " + constraintName(draft, suffix + "_key");
                constraint.append(" UNIQUE (").append(commaList(key->columns)).append(")");
                draft.constraints.push_back(std::move(constraint));
                known.uniqueKeys.push_back(sorted);
            }
            continue;
        }
        if (index.unique && !enforced)
            draft.indexes += comment(label +
                                     " keeps one row per key (unique) but does not refuse "
                                     "repeated keys: an ordinary index here");
        draft.indexes.append(enforced ? "CREATE UNIQUE INDEX " : "CREATE INDEX ")
            .append(constraintName(draft, suffix))
            .append(" ON ")
            .append(known.identifier)
            .append(" (")
            .append(commaList(parts))
            .append(")");
        if (filter)
            draft.indexes.append(" WHERE ").append(*filter);
        draft.indexes += ";\n";
    }
    if (!known.primaryKey.empty()) {
        std::string constraint = "CONSTRAINT " + constraintName(draft, "pkey");
        constraint.append(" PRIMARY KEY (").append(commaList(known.primaryKey)).append(")");
        draft.constraints.insert(draft.constraints.begin(), std::move(constraint));
        std::vector<std::string> sorted = known.primaryKey;
        std::sort(sorted.begin(), sorted.end());
        known.uniqueKeys.push_back(sorted);
    }
}

// Foreign keys: SQLite's only inside CREATE TABLE, PostgreSQL's at the end of the run.
void SqlScript::writeForeignKeys(TableDraft& draft) {
    for (const ReferenceFacts& reference : draft.facts.references) {
        if (m_dialect == SqlDialect::PostgreSql) {
            m_references.push_back({m_tables.size(), reference});
            continue;
        }
        bool written = false;
        const std::string clause = foreignKey(draft.known, reference, written);
        if (written)
            draft.constraints.push_back(clause);
        else
            draft.references += clause;
    }
}

// A container's comment on the table: COMMENT ON in PostgreSQL, else a line before the table.
void SqlScript::writeTableComment(TableDraft& draft) const {
    const TableFacts& facts = draft.facts;
    if (!facts.database || !facts.database->comment)
        return;
    const auto text = stringLiteral(readableLines(*facts.database->comment), m_dialect, true);
    if (m_dialect == SqlDialect::PostgreSql && text)
        draft.comments =
            "COMMENT ON TABLE " + draft.known.identifier + " IS " + *text + ";\n" + draft.comments;
    else
        draft.leadingComments += comment("comment: " + *facts.database->comment);
}

std::string SqlScript::createTable(const TableDraft& draft) {
    std::vector<std::pair<std::string, std::string>> lines = draft.lines;
    for (const std::string& constraint : draft.constraints) lines.emplace_back(constraint, "");
    std::string out = "CREATE TABLE " + draft.known.identifier + " (";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += "\n  " + lines[i].first + (i + 1 < lines.size() ? "," : "");
        if (!lines[i].second.empty())
            out += " -- " + lines[i].second;
    }
    return out + "\n);\n";
}

const SqlScript::KnownTable* SqlScript::parentOf(const KnownTable& child,
                                                 const std::string& named) {
    const std::string key = tableKey(readableText(named));
    // SQLite's script is written table by table: the child itself, or a table of its folder
    // still to come, may be the parent, so a table of another folder is taken only when the
    // reference names a folder and its own folder has none of the name.
    const bool streamed = m_dialect == SqlDialect::Sqlite;
    if (streamed && !key.empty() && (child.baseName == key || child.longName == key))
        return &child;
    const KnownTable* found = nullptr;
    std::size_t matches = 0;
    for (const KnownTable& table : m_tables) {
        if (table.baseName != key && table.longName != key)
            continue;
        if (table.folder == child.folder)
            return &table;
        found = &table;
        ++matches;
    }
    if (streamed) {
        if (const KnownTable* later = laterParent(child, key))
            return later;
        if (named.find_first_of("/\\:") == std::string::npos)
            return nullptr;
    }
    return matches == 1 ? found : nullptr;
}

// The table of the child's folder that the run writes later under that key: planned now, its
// name taken, so that the foreign key can name it and its key.
const SqlScript::KnownTable* SqlScript::laterParent(const KnownTable& child,
                                                    const std::string& key) {
    if (!m_laterTables || key.empty())
        return nullptr;
    for (const auto& [path, planned] : m_ahead) {
        if (planned.known.folder == child.folder &&
            (planned.known.baseName == key || planned.known.longName == key))
            return &planned.known;
    }
    std::optional<TableFacts> facts = m_laterTables(child.file, child.folder, key);
    if (!facts || m_ahead.contains(facts->path))
        return nullptr;
    TableDraft draft{*facts, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, true};
    nameTable(draft);
    planColumns(draft);
    writeKeysAndIndexes(draft);
    AheadTable& planned = m_ahead[facts->path];
    planned.claimedName = std::move(draft.claimedName);
    planned.known = std::move(draft.known);
    return &planned.known;
}

std::string SqlScript::foreignKey(const KnownTable& child, const ReferenceFacts& reference,
                                  bool& written) {
    written = false;
    std::string about = "foreign key (";
    for (std::size_t i = 0; i < reference.fields.size(); ++i)
        about += (i ? ", " : "") + reference.fields[i];
    about += ") references " + reference.table;
    const KnownTable* parent = parentOf(child, reference.table);
    if (!parent)
        return comment(
            about + ": not written, the table is not " +
            std::string(m_dialect == SqlDialect::Sqlite && !m_laterTables ? "earlier " : "") +
            "in this run");
    const auto columnOf = [](const KnownTable& table,
                             const std::string& name) -> const KnownColumn* {
        const std::string folded = lowerAscii(readableText(name));
        for (const KnownColumn& column : table.columns) {
            if (column.reportName == folded || column.longName == folded)
                return &column;
        }
        return nullptr;
    };
    std::vector<const KnownColumn*> parentColumns;
    if (reference.tableFields) {
        for (const std::string& name : *reference.tableFields)
            parentColumns.push_back(columnOf(*parent, name));
    } else {
        for (const std::string& identifier : parent->primaryKey) {
            for (const KnownColumn& column : parent->columns) {
                if (column.identifier == identifier)
                    parentColumns.push_back(&column);
            }
        }
    }
    if (parentColumns.size() != reference.fields.size() || reference.fields.empty())
        return comment(about + ": not written, the fields do not match the table's key");
    std::string childList;
    std::string parentList;
    std::vector<std::string> sorted;
    for (std::size_t i = 0; i < reference.fields.size(); ++i) {
        const KnownColumn* own = columnOf(child, reference.fields[i]);
        const KnownColumn* other = parentColumns[i];
        if (!own || !other || own->typeFamily != other->typeFamily)
            return comment(about + ": not written, the fields do not match the table's key");
        childList += (i ? ", " : "") + own->identifier;
        parentList += (i ? ", " : "") + other->identifier;
        sorted.push_back(other->identifier);
    }
    std::sort(sorted.begin(), sorted.end());
    if (std::find(parent->uniqueKeys.begin(), parent->uniqueKeys.end(), sorted) ==
        parent->uniqueKeys.end())
        return comment(about + ": not written, those fields are no key of " + parent->identifier);
    written = true;
    return "FOREIGN KEY (" + childList + ") REFERENCES " + parent->identifier + " (" + parentList +
           ")" + action(reference.onUpdate, "UPDATE") + action(reference.onDelete, "DELETE");
}

std::string SqlScript::end() {
    std::string out;
    for (const PendingReference& pending : m_references) {
        const KnownTable& child = m_tables[pending.child];
        bool written = false;
        const std::string clause = foreignKey(child, pending.reference, written);
        out += comment(child.path);
        out += written ? "ALTER TABLE " + child.identifier + " ADD " + clause + ";\n" : clause;
    }
    m_references.clear();
    return out;
}
