// What the readers of a database container and of dBASE level 7 referential integrity need
// from another table (the parent of a relation), and how they tie a key expression to a column.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TableFacts.h"

// The bytes a key of one column alone takes in a compact index: a character or binary column's
// width exactly; at most 8 for a number, a date or a logical; a byte more for a null flag.
struct ColumnKeyBytes {
    std::uint16_t bytes = 0;
    bool exact = false;

    bool fits(std::uint16_t keyLength) const {
        return exact ? keyLength == bytes : keyLength <= bytes;
    }
};

// Another table's columns as the report names them (system columns left out) and its index
// tags, read without its own container.
struct LinkedTable {
    std::vector<std::string> columns;
    std::vector<IndexFacts> indexes;
    std::vector<ColumnKeyBytes> keyBytes = {};  // columnKeyBytes of its columns; may be empty
};

// Opens the table at path for its header and index files; nothing when it cannot be read.
using LinkedTableReader = std::function<std::optional<LinkedTable>(const std::string& path)>;

// The key bytes of each visible column.
std::vector<ColumnKeyBytes> columnKeyBytes(const TableFacts& facts);

// What a key expression's index says of the column it names: its key length (none when the
// index does not say) and the columns' key bytes (columnKeyBytes; may be empty).
struct KeyShape {
    std::optional<std::uint16_t> keyLength;
    std::span<const ColumnKeyBytes> keyBytes;
};

// The position of the one column a key expression names, by its long name first (longNames
// may be empty or shorter), else by its name as the report shows it, compared without ASCII
// case and surrounding blanks; nothing for any other expression. When the long name is
// another column's name, the key length decides where it fits one of the two only.
std::optional<std::size_t> columnOfExpression(std::string_view expression,
                                              std::span<const std::string> names,
                                              std::span<const std::string> longNames = {},
                                              const KeyShape& shape = {});

// A table's name as an expression may write it: without surrounding blanks, quotes or brackets
// ("shipping methods", [shipping methods]).
std::string_view unquotedName(std::string_view name);

// The index entry whose tag is tag (without ASCII case), if any.
const IndexFacts* findTag(std::span<const IndexFacts> indexes, std::string_view tag);
IndexFacts* findTag(std::span<IndexFacts> indexes, std::string_view tag);

// The columns a tag's key expression names: one column (in a list) or nothing. keyBytes:
// columnKeyBytes of the columns, to weigh the tag's key length with.
std::optional<std::vector<std::string>> tagColumns(std::span<const IndexFacts> indexes,
                                                   std::string_view tag,
                                                   std::span<const std::string> names,
                                                   std::span<const std::string> longNames = {},
                                                   std::span<const ColumnKeyBytes> keyBytes = {});

// The report names of a table's visible columns.
std::vector<std::string> visibleColumnNames(const TableFacts& facts);
