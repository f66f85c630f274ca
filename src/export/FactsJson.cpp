#include "FactsJson.h"

#include <nlohmann/json.hpp>

#include "ReadableText.h"

namespace {

// Keys in the order a reader expects them, not sorted.
using json = nlohmann::ordered_json;

template <typename T>
json orNull(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

json nativeTypeOf(const ColumnFacts& column, TableFormat format) {
    if (format == TableFormat::Paradox)
        return column.nativeType;
    return readableText(std::string(1, static_cast<char>(column.nativeType)));
}

json fieldJson(const ColumnFacts& column, TableFormat format) {
    json field = {
        {"number", column.number},
        {"name", column.name},
        {"kind", fieldTypeName(column.kind)},
        {"kindText", FieldTypeDescriptions.at(column.kind)},
        {"size", column.size},
        {"precision", column.precision},
        {"nativeType", nativeTypeOf(column, format)},
        {"nativeTypeCode", column.nativeType},
        {"nativeTypeName", column.nativeTypeName},
        {"length", column.length},
        {"decimals", column.decimals},
        {"nullable", orNull(column.nullable)},
        {"binary", column.binary},
        {"system", column.system},
        {"indexed", column.indexed},
        {"key", column.key},
        {"autoIncrement", nullptr},
    };
    if (column.autoIncrement)
        field["autoIncrement"] = {{"next", column.autoIncrement->next},
                                  {"step", column.autoIncrement->step}};
    return field;
}

json xbaseJson(const std::optional<XbaseFacts>& xbase) {
    if (!xbase)
        return nullptr;
    return {{"structuralIndex", xbase->structuralIndex},
            {"memo", xbase->memo},
            {"databaseContainer", xbase->databaseContainer},
            {"backlink", orNull(xbase->backlink)}};
}

json paradoxJson(const std::optional<ParadoxFacts>& paradox) {
    if (!paradox)
        return nullptr;
    return {{"fileType", paradox->fileType},
            {"keyed", paradox->fileType == 0},
            {"blockSize", paradox->blockSize},
            {"blocksUsed", paradox->blocksUsed},
            {"keyFieldCount", paradox->keyFieldCount},
            {"sortOrderCode", paradox->sortOrderCode},
            {"sortOrder", paradox->sortOrder},
            {"autoIncrementNext", paradox->autoIncrementNext},
            {"writeProtected", paradox->writeProtected},
            {"tableName", paradox->tableName}};
}

json readableOrNull(const std::optional<std::string>& name) {
    return name ? json(readableText(*name)) : json(nullptr);
}

json filesJson(const CompanionFacts& files) {
    json indexes = json::array();
    for (const std::string& index : files.indexes) indexes.push_back(readableText(index));
    json memo = nullptr;
    if (files.memo)
        memo = {{"name", readableText(files.memo->name)}, {"found", files.memo->found}};
    return {{"memo", memo},
            {"indexes", indexes},
            {"cpg", readableOrNull(files.cpg)},
            {"val", readableOrNull(files.val)}};
}

}  // namespace

std::string factsJson(const std::string& path, const TableFacts& facts) {
    json fields = json::array();
    for (const ColumnFacts& column : facts.columns)
        fields.push_back(fieldJson(column, facts.format));
    json warnings = json::array();
    for (const TableWarning& warning : facts.warnings)
        warnings.push_back({{"code", warning.code}, {"message", warning.message}});
    const json table = {
        {"path", readableText(path)},
        {"format", facts.format == TableFormat::Paradox ? "paradox" : "xbase"},
        {"family", facts.family},
        {"version", facts.version},
        {"versionCode", facts.versionCode},
        {"fileSize", facts.fileSize},
        {"recordCount", facts.recordCount},
        {"headerLength", facts.headerLength},
        {"recordLength", facts.recordLength},
        {"lastUpdate", orNull(facts.lastUpdate)},
        {"codePage",
         {{"name", readableText(facts.codePage.name)},
          {"source", codePageSourceName(facts.codePage.source)}}},
        {"encrypted", facts.encrypted},
        {"xbase", xbaseJson(facts.xbase)},
        {"paradox", paradoxJson(facts.paradox)},
        {"fields", fields},
        {"files", filesJson(facts.files)},
        {"warnings", warnings},
    };
    return table.dump();
}

std::string errorJson(const std::string& path, const std::string& message) {
    // The message keeps its line breaks; each line is made readable on its own.
    std::string error;
    std::size_t start = 0;
    for (std::size_t end; (end = message.find('\n', start)) != std::string::npos; start = end + 1)
        error += readableText(std::string_view(message).substr(start, end - start)) + "\n";
    error += readableText(std::string_view(message).substr(start));
    return json{{"path", readableText(path)}, {"error", error}}.dump();
}
