#include "FactsJson.h"

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ReadableText.h"

namespace {

// Writes JSON straight into one string, in the compact form dump() gives: building a tree of
// ordered_json values first cost several times the rest of a table's run. Every string still
// goes through the library's serializer, so escaping stays the library's.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out)
        : m_out(out), m_strings(nlohmann::detail::output_adapter<char>(out), ' ') {}

    void open(char bracket) {
        separate();
        m_out += bracket;
    }
    void close(char bracket) { m_out += bracket; }
    void key(std::string_view name) {
        separate();
        m_out += '"';
        m_out += name;  // our own key names: nothing to escape
        m_out += "\":";
    }

    void value(std::string_view text) {
        separate();
        m_strings.dump(nlohmann::json(text), false, false, 0);
    }
    void value(const char* text) { value(std::string_view(text)); }
    // One of this program's own fixed texts, which hold nothing JSON escapes: written as it is.
    void ownText(std::string_view text) {
        separate();
        m_out += '"';
        m_out += text;
        m_out += '"';
    }
    void value(bool flag) {
        separate();
        m_out += flag ? "true" : "false";
    }
    void value(std::nullptr_t) {
        separate();
        m_out += "null";
    }
    template <std::integral Number>
    requires(!std::same_as<Number, bool>) void value(Number number) {
        separate();
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
        m_out.append(digits, end);
    }
    template <typename T>
    void value(const std::optional<T>& optional) {
        if (optional)
            value(*optional);
        else
            value(nullptr);
    }

    template <typename T>
    void member(std::string_view name, const T& content) {
        key(name);
        value(content);
    }

private:
    // A comma before every member or element but the first of its object or array.
    void separate() {
        if (!m_out.empty() && m_out.back() != '{' && m_out.back() != '[' && m_out.back() != ':')
            m_out += ',';
    }

    std::string& m_out;
    // One for the whole object: setting one up cost more than writing most strings.
    nlohmann::detail::serializer<nlohmann::json> m_strings;
};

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
    if (format == TableFormat::Paradox)
        out.member("nativeType", column.nativeType);
    else
        out.member("nativeType",
                   readableText(std::string(1, static_cast<char>(column.nativeType))));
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

// Room for a table's line from the start, so that it is not copied as it grows.
constexpr std::size_t FixedPartBytes = 2048;
constexpr std::size_t ColumnBytes = 512;

}  // namespace

std::string factsJson(const std::string& path, const TableFacts& facts) {
    std::string text;
    text.reserve(FixedPartBytes + facts.columns.size() * ColumnBytes);
    JsonWriter out(text);
    out.open('{');
    out.member("path", readableText(path));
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
    return text;
}

std::string errorJson(const std::string& path, const std::string& message) {
    std::string text;
    JsonWriter out(text);
    out.open('{');
    out.member("path", readableText(path));
    // The message keeps its line breaks; each line is made readable on its own.
    out.member("error", readableLines(message));
    out.close('}');
    return text;
}
