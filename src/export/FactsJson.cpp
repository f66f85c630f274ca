#include "FactsJson.h"

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "JsonString.h"
#include "ReadableText.h"

namespace {

constexpr bool isPlainJsonChar(char c) {
    return c >= ' ' && c <= '~' && c != '"' && c != '\\';
}

// Writes JSON straight into one buffer, in compact form (no spaces). Building a tree of
// ordered_json values first cost several times the rest of a table's run, and appending to a
// std::string piece by piece still cost more than reading the table, so each key or value is
// copied in place after one check for room. Strings with anything to escape are escaped on
// the side first (appendJsonString).
class JsonWriter {
public:
    explicit JsonWriter(std::size_t expectedBytes)
        : m_text(std::make_unique_for_overwrite<char[]>(expectedBytes)), m_size(expectedBytes) {}

    std::string text() const { return std::string(m_text.get(), m_used); }

    void open(char bracket) {
        char* out = begin(1);
        *out++ = bracket;
        end(out, false);
    }
    void close(char bracket) {
        makeRoom(1);
        m_text[m_used++] = bracket;
        m_needComma = true;
    }
    // Our own key names: nothing to escape.
    template <std::size_t N>
    void key(const char (&name)[N]) {
        char* out = begin(N + 2);
        *out++ = '"';
        out = copy(out, std::string_view(name, N - 1));
        *out++ = '"';
        *out++ = ':';
        end(out, false);
    }

    // Printable ASCII with nothing to escape (nearly every name) is written as it is.
    void value(std::string_view text) {
        if (std::ranges::all_of(text, isPlainJsonChar)) {
            ownText(text);
            return;
        }
        m_escaped.clear();
        appendJsonString(m_escaped, text);
        literal(m_escaped);
    }
    void value(const char* text) { value(std::string_view(text)); }
    // One of this program's own fixed texts, which hold nothing JSON escapes: written as it is.
    void ownText(std::string_view text) {
        char* out = begin(text.size() + 2);
        *out++ = '"';
        out = copy(out, text);
        *out++ = '"';
        end(out, true);
    }
    void value(bool flag) { literal(flag ? std::string_view("true") : std::string_view("false")); }
    void value(std::nullptr_t) { literal("null"); }
    template <std::integral Number>
    requires(!std::same_as<Number, bool>) void value(Number number) {
        constexpr std::size_t MaxDigits = 24;
        char* out = begin(MaxDigits);
        end(std::to_chars(out, out + MaxDigits, number).ptr, true);
    }
    template <typename T>
    void value(const std::optional<T>& optional) {
        if (optional)
            value(*optional);
        else
            value(nullptr);
    }

    template <std::size_t N, typename T>
    void member(const char (&name)[N], const T& content) {
        key(name);
        value(content);
    }

private:
    // Where the next item goes, with room for bytes after the comma that comes first where
    // one is due: a comma before every member or element but the first of its object or array.
    char* begin(std::size_t bytes) {
        makeRoom(bytes + 1);
        char* out = m_text.get() + m_used;
        if (m_needComma)
            *out++ = ',';
        return out;
    }
    // Ends the item begun, at out; needComma says whether what follows is a further item.
    void end(const char* out, bool needComma) {
        m_used = static_cast<std::size_t>(out - m_text.get());
        m_needComma = needComma;
    }
    static char* copy(char* out, std::string_view bytes) {
        std::memcpy(out, bytes.data(), bytes.size());
        return out + bytes.size();
    }
    void literal(std::string_view text) { end(copy(begin(text.size()), text), true); }
    void makeRoom(std::size_t bytes) {
        if (bytes > m_size - m_used) [[unlikely]]
            grow(bytes);
    }
    void grow(std::size_t bytes);

    std::unique_ptr<char[]> m_text;  // written up to m_used; the rest is room to grow into
    std::size_t m_size;
    std::size_t m_used = 0;
    bool m_needComma = false;
    std::string m_escaped;
};

void JsonWriter::grow(std::size_t bytes) {
    const std::size_t size = std::max(m_size * 2, m_used + bytes);
    auto text = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(text.get(), m_text.get(), m_used);
    m_text = std::move(text);
    m_size = size;
}

// The kind texts go out as they are (ownText), so none may hold a character JSON escapes.
constexpr bool isOwnText(std::string_view text) {
    return std::ranges::none_of(text, [](char c) { return c == '"' || c == '\\' || c < ' '; });
}
static_assert(std::ranges::all_of(FieldTypeDescriptions, isOwnText));

// An object whose members writeMembers writes, or null when there is nothing.
template <typename T, typename Members>
void writeObject(JsonWriter& out, const std::optional<T>& object, Members writeMembers) {
    if (!object) {
        out.value(nullptr);
        return;
    }
    out.open('{');
    writeMembers(*object);
    out.close('}');
}

std::optional<std::string> readableOrNothing(const std::optional<std::string>& name) {
    return name ? std::optional(readableText(*name)) : std::nullopt;
}

void writeField(JsonWriter& out, const ColumnFacts& column, TableFormat format) {
    out.open('{');
    out.member("number", column.number);
    out.member("name", column.name);
    out.key("kind");
    out.ownText(fieldTypeName(column.kind));
    out.key("kindText");
    out.ownText(FieldTypeDescriptions.at(column.kind));
    out.member("size", column.size);
    out.member("precision", column.precision);
    if (format == TableFormat::Paradox) {
        out.member("nativeType", column.nativeType);
    } else {
        const char letter = static_cast<char>(column.nativeType);
        out.member("nativeType", readableText(std::string_view(&letter, 1)));
    }
    out.member("nativeTypeCode", column.nativeType);
    out.member("nativeTypeName", column.nativeTypeName);
    out.member("length", column.length);
    out.member("decimals", column.decimals);
    out.member("nullable", column.nullable);
    out.member("binary", column.binary);
    out.member("system", column.system);
    out.member("indexed", column.indexed);
    out.member("key", column.key);
    out.key("autoIncrement");
    writeObject(out, column.autoIncrement, [&](const AutoIncrementFacts& autoIncrement) {
        out.member("next", autoIncrement.next);
        out.member("step", autoIncrement.step);
    });
    const ColumnRules& rules = *column.rules;
    out.member("longName", rules.longName);
    out.member("comment", rules.comment);
    out.member("default", rules.defaultValue);
    out.member("defaultIsExpression",
               rules.defaultValue ? std::optional(rules.defaultIsExpression) : std::nullopt);
    out.member("required", rules.required);
    out.member("minimum", rules.minimum);
    out.member("maximum", rules.maximum);
    out.member("picture", rules.picture);
    out.member("rule", rules.rule);
    out.member("lookup", rules.lookup);
    out.close('}');
}

void writeNames(JsonWriter& out, const std::vector<std::string>& names) {
    out.open('[');
    for (const std::string& name : names) out.value(name);
    out.close(']');
}

void writeNames(JsonWriter& out, const std::optional<std::vector<std::string>>& names) {
    if (names)
        writeNames(out, *names);
    else
        out.value(nullptr);
}

void writeIndex(JsonWriter& out, const IndexFacts& index) {
    out.open('{');
    out.member("file", index.file);
    out.member("type", indexTypeName(index.type));
    out.member("tag", index.tag);
    out.member("expression", index.expression);
    out.member("filter", index.filter);
    out.key("fields");
    writeNames(out, index.fields);
    out.member("unique", index.unique);
    out.member("candidate", index.candidate);
    out.member("descending", index.descending);
    out.member("primary", index.primary);
    out.close('}');
}

void writeReference(JsonWriter& out, const ReferenceFacts& reference) {
    out.open('{');
    out.key("fields");
    writeNames(out, reference.fields);
    out.member("table", reference.table);
    out.key("tableFields");
    writeNames(out, reference.tableFields);
    out.member("onUpdate", reference.onUpdate);
    out.member("onDelete", reference.onDelete);
    out.close('}');
}

void writeXbase(JsonWriter& out, const XbaseFacts& xbase) {
    out.member("structuralIndex", xbase.structuralIndex);
    out.member("memo", xbase.memo);
    out.member("databaseContainer", xbase.databaseContainer);
    out.member("backlink", xbase.backlink);
}

void writeParadox(JsonWriter& out, const ParadoxFacts& paradox) {
    out.member("fileType", paradox.fileType);
    out.member("keyed", paradox.fileType == 0);
    out.member("blockSize", paradox.blockSize);
    out.member("blocksUsed", paradox.blocksUsed);
    out.member("keyFieldCount", paradox.keyFieldCount);
    out.member("sortOrderCode", paradox.sortOrderCode);
    out.member("sortOrder", paradox.sortOrder);
    out.member("autoIncrementNext", paradox.autoIncrementNext);
    out.member("writeProtected", paradox.writeProtected);
    out.member("tableName", paradox.tableName);
}

void writeFiles(JsonWriter& out, const CompanionFacts& files) {
    out.open('{');
    out.key("memo");
    writeObject(out, files.memo, [&](const MemoFileFacts& memo) {
        out.member("name", readableText(memo.name));
        out.member("found", memo.found);
    });
    out.key("indexes");
    out.open('[');
    for (const std::string& index : files.indexes) out.value(readableText(index));
    out.close(']');
    out.member("cpg", readableOrNothing(files.cpg));
    out.member("val", readableOrNothing(files.val));
    out.close('}');
}

// The path as it is (control characters escaped); one that is not UTF-8 shown readably, and
// its bytes in base64 beside it.
void writePath(JsonWriter& out, const std::string& path) {
    out.member("path", path);
    out.key("pathBytes");
    if (isValidUtf8(path))
        out.value(nullptr);
    else
        out.ownText(base64(path));
}

// Room for a table's line from the start, so that it is not copied as it grows.
constexpr std::size_t FixedPartBytes = 2048;
constexpr std::size_t ColumnBytes = 640;
constexpr std::size_t IndexBytes = 256;

}  // namespace

std::string factsJson(const std::string& path, const TableFacts& facts) {
    JsonWriter out(FixedPartBytes + facts.columns.size() * ColumnBytes +
                   facts.indexes.size() * IndexBytes);
    out.open('{');
    writePath(out, path);
    out.member("format", facts.format == TableFormat::Paradox ? "paradox" : "xbase");
    out.member("family", facts.family);
    out.member("version", facts.version);
    out.member("versionCode", facts.versionCode);
    out.member("fileSize", facts.fileSize);
    out.member("recordCount", facts.recordCount);
    out.member("headerLength", facts.headerLength);
    out.member("recordLength", facts.recordLength);
    out.member("lastUpdate", facts.lastUpdate);
    out.key("codePage");
    out.open('{');
    out.member("name", readableText(facts.codePage.name));
    out.member("source", codePageSourceName(facts.codePage.source));
    out.close('}');
    out.member("encrypted", facts.encrypted);
    out.key("xbase");
    writeObject(out, facts.xbase, [&](const XbaseFacts& xbase) { writeXbase(out, xbase); });
    out.key("paradox");
    writeObject(out, facts.paradox,
                [&](const ParadoxFacts& paradox) { writeParadox(out, paradox); });
    out.key("fields");
    out.open('[');
    for (const ColumnFacts& column : facts.columns) writeField(out, column, facts.format);
    out.close(']');
    out.key("files");
    writeFiles(out, facts.files);
    out.key("indexes");
    out.open('[');
    for (const IndexFacts& index : facts.indexes) writeIndex(out, index);
    out.close(']');
    out.key("references");
    out.open('[');
    for (const ReferenceFacts& reference : facts.references) writeReference(out, reference);
    out.close(']');
    out.key("database");
    writeObject(out, facts.database, [&](const DatabaseFacts& database) {
        out.member("file", database.file);
        out.member("found", database.found);
        out.member("longName", database.longName);
        out.member("comment", database.comment);
    });
    out.key("warnings");
    out.open('[');
    for (const TableWarning& warning : facts.warnings) {
        out.open('{');
        out.member("code", warning.code);
        out.member("message", warning.message);
        out.close('}');
    }
    out.close(']');
    out.close('}');
    return out.text();
}

std::string errorJson(const std::string& path, const std::string& message) {
    JsonWriter out(FixedPartBytes);
    out.open('{');
    writePath(out, path);
    // The message keeps its line breaks; each line is made readable on its own.
    out.member("error", readableLines(message));
    out.close('}');
    return out.text();
}
