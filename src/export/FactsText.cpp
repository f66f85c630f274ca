/*
 * Turns a table's facts into lines of plain text. factsText builds the whole text from top to
 * bottom: labelled lines for the table, then the columns, the indexes, the rules and references,
 * and the warnings. The helpers above it each return a finished piece of text, with its line
 * breaks where it is a whole line, and keep no state between calls. A helper that has nothing to
 * say returns an empty string, so its heading disappears with it.
 */
#include "FactsText.h"

#include <cstdio>

#include "ReadableText.h"

namespace {

// Pads the label to 16 characters so that the colons stand in one column: "Format" gets ten
// spaces. The maximum keeps a longer label whole, since resize alone would cut it.
std::string line(std::string_view label, const std::string& value) {
    std::string text(label);
    text.resize(std::max<std::size_t>(text.size(), 16), ' ');
    return text + ": " + value + "\n";
}

std::string yesNo(bool value) {
    return value ? "yes" : "no";
}

// "C(10,2)" or "Alpha 20": the native type as its format writes it.
std::string nativeType(const ColumnFacts& column, TableFormat format) {
    // Paradox types are shown by name and length alone; the other formats go on to the form with
    // letter, length and decimals.
    if (format == TableFormat::Paradox)
        return column.nativeTypeName + " " + std::to_string(column.length);
    // A type code is shown as a letter only when it is visible ASCII, so 0x43 gives "C" and 0
    // gives "0". A byte of 0x80 or more fails one of the two tests whether char is signed or not,
    // and is shown as a number too.
    const char letter = static_cast<char>(column.nativeType);
    const std::string shown =
        letter > ' ' && letter < 0x7F ? std::string(1, letter) : std::to_string(column.nativeType);
    // Decimals of zero are left out: length 10 with 2 decimals gives "(10,2)", length 8 with none
    // gives "(8)". The type's name follows after a space.
    return shown + "(" + std::to_string(column.length) +
           (column.decimals ? "," + std::to_string(column.decimals) : "") + ") " +
           column.nativeTypeName;
}

std::string columnLine(const ColumnFacts& column, TableFormat format) {
    std::string text = "  " + std::to_string(column.number) + " " + column.name + ": " +
                       nativeType(column, format) + ", " + std::string(fieldTypeName(column.kind));
    // A column whose nullability is unknown is shown like one that is not nullable: neither gets a
    // remark.
    if (column.nullable.value_or(false))
        text += ", nullable";
    if (column.binary)
        text += ", binary";
    if (column.system)
        text += ", system column (not in the report)";
    if (column.indexed)
        text += ", indexed";
    if (column.key)
        text += ", key";
    if (column.autoIncrement)
        text += ", autoincrement (next " + std::to_string(column.autoIncrement->next) + ", step " +
                std::to_string(column.autoIncrement->step) + ")";
    return text + "\n";
}

std::string tableFlags(const XbaseFacts& xbase) {
    std::string flags;
    // Puts the comma before a name only when another stands there already, so the list needs no
    // trimming at its end.
    const auto add = [&flags](bool set, const char* name) {
        if (set)
            flags += (flags.empty() ? "" : ", ") + std::string(name);
    };
    add(xbase.structuralIndex, "structural index");
    add(xbase.memo, "memo");
    add(xbase.databaseContainer, "database container");
    // The line is printed for any xBase table, so an empty list becomes a word rather than a blank
    // value.
    return flags.empty() ? "none" : flags;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + readableText(name);
    return text;
}

// "  NAME: UPPER(NAME) for !DELETED(), unique, descending": one line per tag or index.
std::string indexLine(const IndexFacts& index) {
    // An index without a tag still gets a line, under a placeholder name.
    std::string text = "  " + readableText(index.tag.value_or("(no tag)")) + ": ";
    // The expression wins over the field list when both are present; with neither, nothing follows
    // the colon.
    if (index.expression)
        text += readableText(*index.expression);
    else if (index.fields)
        text += joined(*index.fields);
    if (index.filter)
        text += " for " + readableText(*index.filter);
    // Primary takes precedence, so an index marked both primary and candidate is called only a
    // primary key.
    if (index.primary)
        text += ", primary key";
    else if (index.candidate)
        text += ", candidate key";
    if (index.unique)
        text += ", unique";
    if (index.descending)
        text += ", descending";
    return text + "\n";
}

// A section per index file, its tags in the order the file defines them.
std::string indexSections(const std::vector<IndexFacts>& indexes) {
    std::string text;
    for (std::size_t at = 0; at < indexes.size(); ++at) {
        // A heading is written when the file differs from that of the index before, so indexes of
        // one file must stand next to each other: files a, a, b give two headings, while a, b, a
        // would give three. Testing for position 0 first keeps the look back inside the vector.
        if (at == 0 || indexes[at].file != indexes[at - 1].file)
            text += "Indexes in " + readableText(indexes[at].file) + " (" +
                    std::string(indexTypeName(indexes[at].type)) + ")\n";
        text += indexLine(indexes[at]);
    }
    return text;
}

// "  3 AMOUNT: required, minimum 0, maximum 100": what the companion files say of a column.
std::string rulesLine(const ColumnFacts& column) {
    const ColumnRules& rules = *column.rules;
    std::string said;
    const auto add = [&said](std::string_view label, const std::optional<std::string>& value) {
        if (value)
            said += (said.empty() ? "" : ", ") + std::string(label) + readableText(*value);
    };
    add("long name ", rules.longName);
    // Three states: true says "required", false says "optional", and an unset value says nothing.
    if (rules.required)
        said += (said.empty() ? "" : ", ") + std::string(*rules.required ? "required" : "optional");
    // The label is chosen even when there is no default; add then drops it along with the missing
    // value.
    add(rules.defaultIsExpression ? "default expression " : "default ", rules.defaultValue);
    add("minimum ", rules.minimum);
    add("maximum ", rules.maximum);
    add("picture ", rules.picture);
    add("rule ", rules.rule);
    add("lookup in ", rules.lookup);
    add("comment ", rules.comment);
    // With nothing said, the result is empty rather than a bare column name, which lets
    // rulesSection leave out its heading.
    if (said.empty())
        return said;
    return "  " + std::to_string(column.number) + " " + column.name + ": " + said + "\n";
}

// Builds, for example, "  A, B refers to T (X, Y), on update U, on delete D"; the parts after the
// table's name appear only when they are known.
std::string referenceLine(const ReferenceFacts& reference) {
    std::string text =
        "  " + joined(reference.fields) + " refers to " + readableText(reference.table);
    if (reference.tableFields)
        text += " (" + joined(*reference.tableFields) + ")";
    if (reference.onUpdate)
        text += ", on update " + readableText(*reference.onUpdate);
    if (reference.onDelete)
        text += ", on delete " + readableText(*reference.onDelete);
    return text + "\n";
}

// Rules per column, then foreign keys, then the database container; empty when none says
// anything.
std::string rulesSection(const TableFacts& facts) {
    std::string text;
    for (const ColumnFacts& column : facts.columns) text += rulesLine(column);
    for (const ReferenceFacts& reference : facts.references) text += referenceLine(reference);
    // A database container gets its line even when its file is missing, and that line alone is
    // enough to bring up the heading.
    if (const auto& database = facts.database) {
        text += "  database " + readableText(database->file) +
                (database->found ? " (found)" : " (missing)");
        if (database->longName)
            text += ", table's long name " + readableText(*database->longName);
        if (database->comment)
            text += ", comment " + readableText(*database->comment);
        text += "\n";
    }
    // The heading is added last because only now is it known whether anything stands below it.
    return text.empty() ? text : "Rules and references\n" + text;
}

}  // namespace

std::string factsText(const TableFacts& facts) {
    std::string text = "Table facts\n";
    char code[8];
    // The mask limits the number to two hex digits, so the result is four characters and a
    // terminator, which fit in the buffer: 3 gives "0x03".
    static_cast<void>(std::snprintf(code, sizeof code, "0x%02X", facts.versionCode & 0xFFu));
    text += line("Format", facts.version + " (" + facts.family + ", version byte " + code + ")");
    text += line("Records", std::to_string(facts.recordCount) + " of " +
                                std::to_string(facts.recordLength) + " bytes");
    text += line("Header", std::to_string(facts.headerLength) + " bytes");
    text += line("File", std::to_string(facts.fileSize) + " bytes");
    text += line("Last update", facts.lastUpdate.value_or("unknown"));
    text += line("Code page", readableText(facts.codePage.name) + " (" +
                                  std::string(codePageSourceName(facts.codePage.source)) + ")");
    text += line("Encrypted", yesNo(facts.encrypted));
    if (facts.xbase) {
        text += line("Table flags", tableFlags(*facts.xbase));
        // The line needs a back link that is both present and not empty; either lack leaves it
        // out.
        if (facts.xbase->backlink && !facts.xbase->backlink->empty())
            text += line("Database", *facts.xbase->backlink);
    }
    if (const auto& paradox = facts.paradox) {
        text += line("File type", paradox->fileType == 0 ? "keyed table" : "table without key");
        text += line("Blocks", std::to_string(paradox->blocksUsed) + " of " +
                                   std::to_string(paradox->blockSize) + " bytes");
        text += line("Key fields", std::to_string(paradox->keyFieldCount));
        // Falls back to the numeric code when the sort order has no name.
        text +=
            line("Sort order", paradox->sortOrder.empty() ? std::to_string(paradox->sortOrderCode)
                                                          : paradox->sortOrder);
        text += line("Autoincrement", "next " + std::to_string(paradox->autoIncrementNext));
        text += line("Write protected", yesNo(paradox->writeProtected));
        text += line("Stored name", paradox->tableName);
    }
    // The memo line appears when a memo file is named in the facts, whether or not it was found;
    // the suffix tells which.
    if (facts.files.memo)
        text += line("Memo file", readableText(facts.files.memo->name) +
                                      (facts.files.memo->found ? " (found)" : " (missing)"));
    // One line per index file, so a table without any has no such line.
    for (const std::string& index : facts.files.indexes)
        text += line("Index file", readableText(index));
    if (facts.files.cpg)
        text += line("Code page file", readableText(*facts.files.cpg));
    if (facts.files.val)
        text += line("Validity file", readableText(*facts.files.val));
    text += "Columns\n";
    for (const ColumnFacts& column : facts.columns) text += columnLine(column, facts.format);
    // Both calls may return an empty string, in which case no heading is printed for them.
    text += indexSections(facts.indexes);
    text += rulesSection(facts);
    // The absence of warnings is stated outright, so the text ends with a line on warnings either
    // way.
    text += facts.warnings.empty() ? "No warnings\n" : "Warnings\n";
    for (const TableWarning& warning : facts.warnings)
        text += "  " + warning.code + ": " + readableText(warning.message) + "\n";
    return text;
}
