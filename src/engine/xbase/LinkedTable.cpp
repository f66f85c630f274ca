/*
 * Links index tags to the table columns they are built on, comparing names without regard to ASCII
 * case. A tag name leads to its index, the index's key expression to a column position, and that
 * position to the column's name. Names, long names and key sizes are parallel lists, so position i
 * must mean the same column in each. The lists built here from the table facts both leave out
 * system columns and keep the order of the rest.
 */
#include "xbase/LinkedTable.h"

#include "AsciiCase.h"

namespace {

// Strips only spaces and tabs. The result points into the caller's text and is valid only as long
// as that text.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A template so that the const and the mutable findTag share one search. The pointer returned
// refers to an element of the caller's span; the first match wins.
template <typename Index>
Index* findTagIn(std::span<Index> indexes, std::string_view tag) {
    const std::string_view wanted = trimmed(tag);
    for (Index& index : indexes) {
        // Entries without a tag name are skipped, and must be tested before the name is read.
        if (index.tag && equalIgnoringAsciiCase(trimmed(*index.tag), wanted))
            return &index;
    }
    return nullptr;
}

}  // namespace

std::vector<ColumnKeyBytes> columnKeyBytes(const TableFacts& facts) {
    constexpr std::uint16_t MaxBinaryKey = 8;  // a double, a date or a time as a key
    std::vector<ColumnKeyBytes> keys;
    for (const ColumnFacts& column : facts.columns) {
        if (column.system)
            continue;
        // These types take their key size from the column's own size; the others use the fixed
        // maximum.
        const bool characters =
            column.nativeType == 'C' || column.nativeType == 'V' || column.nativeType == 'Q';
        // A nullable column's key has one byte more: a nullable C column of size 10 gives 11, a
        // nullable column of a non-character type 9.
        const std::uint16_t nullFlag = column.nullable == true ? 1 : 0;
        keys.push_back(
            {static_cast<std::uint16_t>((characters ? column.size : MaxBinaryKey) + nullFlag),
             characters});
    }
    return keys;
}

// Matches only an expression that is a column name and nothing more, apart from outer blanks. The
// result is a position in names.
std::optional<std::size_t> columnOfExpression(std::string_view expression,
                                              std::span<const std::string> names,
                                              std::span<const std::string> longNames,
                                              const KeyShape& shape) {
    const std::string_view wanted = trimmed(expression);
    // Otherwise a blank expression would match a column whose short name is empty.
    if (wanted.empty())
        return std::nullopt;
    std::optional<std::size_t> byLongName;
    std::optional<std::size_t> byName;
    // Bounded by both lists, as longNames may be shorter or empty and the position must also be
    // valid in names. An empty entry means no long name.
    for (std::size_t i = 0; i < longNames.size() && i < names.size() && !byLongName; ++i) {
        if (!longNames[i].empty() && equalIgnoringAsciiCase(longNames[i], wanted))
            byLongName = i;
    }
    for (std::size_t i = 0; i < names.size() && !byName; ++i) {
        if (equalIgnoringAsciiCase(names[i], wanted))
            byName = i;
    }
    // A container's table names its columns by their long names in keys, and a long name may
    // be another column's short name: the long name comes first, unless the key length fits
    // only the other column.
    if (byLongName && byName && *byLongName != *byName && shape.keyLength &&
        shape.keyBytes.size() == names.size() && shape.keyBytes[*byName].fits(*shape.keyLength) &&
        !shape.keyBytes[*byLongName].fits(*shape.keyLength))
        return byName;
    // Also reached when the key length is unknown, the key sizes do not line up with names, or the
    // lengths do not decide between the two columns.
    return byLongName ? byLongName : byName;
}

// Removes one matching pair of quotes or brackets and the blanks on both sides of it. The size
// test keeps a lone quote from counting as its own partner.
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

// Gives write access to the entry found, in place.
IndexFacts* findTag(std::span<IndexFacts> indexes, std::string_view tag) {
    return findTagIn(indexes, tag);
}

// Yields nothing when the tag is missing, has no expression, or its expression is not a plain
// column name.
std::optional<std::vector<std::string>> tagColumns(std::span<const IndexFacts> indexes,
                                                   std::string_view tag,
                                                   std::span<const std::string> names,
                                                   std::span<const std::string> longNames,
                                                   std::span<const ColumnKeyBytes> keyBytes) {
    const IndexFacts* index = findTag(indexes, tag);
    if (!index || !index->expression)
        return std::nullopt;
    const auto column =
        columnOfExpression(*index->expression, names, longNames, {index->keyLength, keyBytes});
    if (!column)
        return std::nullopt;
    // The entry from names is returned even when the long name matched.
    return std::vector<std::string>{names[*column]};
}

// Must skip the same columns as columnKeyBytes, or the key sizes would be matched to the wrong
// names.
std::vector<std::string> visibleColumnNames(const TableFacts& facts) {
    std::vector<std::string> names;
    for (const ColumnFacts& column : facts.columns) {
        if (!column.system)
            names.push_back(column.name);
    }
    return names;
}
