#include "xbase/LinkedTable.h"

#include "AsciiCase.h"

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

template <typename Index>
Index* findTagIn(std::span<Index> indexes, std::string_view tag) {
    const std::string_view wanted = trimmed(tag);
    for (Index& index : indexes) {
        if (index.tag && equalIgnoringAsciiCase(trimmed(*index.tag), wanted))
            return &index;
    }
    return nullptr;
}

}  // namespace

std::optional<std::size_t> columnOfExpression(std::string_view expression,
                                              std::span<const std::string> names,
                                              std::span<const std::string> longNames) {
    const std::string_view wanted = trimmed(expression);
    if (wanted.empty())
        return std::nullopt;
    // A container's table names its columns by their long names in keys, and a long name may
    // be another column's short name: long names are matched first.
    for (std::size_t i = 0; i < longNames.size() && i < names.size(); ++i) {
        if (!longNames[i].empty() && equalIgnoringAsciiCase(longNames[i], wanted))
            return i;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equalIgnoringAsciiCase(names[i], wanted))
            return i;
    }
    return std::nullopt;
}

std::string_view unquotedName(std::string_view name) {
    name = trimmed(name);
    if (name.size() >= 2 && ((name.front() == '"' && name.back() == '"') ||
                             (name.front() == '\'' && name.back() == '\'') ||
                             (name.front() == '[' && name.back() == ']')))
        name = trimmed(name.substr(1, name.size() - 2));
    return name;
}

const IndexFacts* findTag(std::span<const IndexFacts> indexes, std::string_view tag) {
    return findTagIn(indexes, tag);
}

IndexFacts* findTag(std::span<IndexFacts> indexes, std::string_view tag) {
    return findTagIn(indexes, tag);
}

std::optional<std::vector<std::string>> tagColumns(std::span<const IndexFacts> indexes,
                                                   std::string_view tag,
                                                   std::span<const std::string> names,
                                                   std::span<const std::string> longNames) {
    const IndexFacts* index = findTag(indexes, tag);
    if (!index || !index->expression)
        return std::nullopt;
    const auto column = columnOfExpression(*index->expression, names, longNames);
    if (!column)
        return std::nullopt;
    return std::vector<std::string>{names[*column]};
}

std::vector<std::string> visibleColumnNames(const TableFacts& facts) {
    std::vector<std::string> names;
    for (const ColumnFacts& column : facts.columns) {
        if (!column.system)
            names.push_back(column.name);
    }
    return names;
}
