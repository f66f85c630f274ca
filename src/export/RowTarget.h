// Where a table's rows go in the database: the names its schema gave the table and columns
// (unquoted, from the same mapping as the schema script) and each column's values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ProblemList.h"
#include "RowReader.h"
#include "RowValues.h"

struct RowTarget {
    std::string table;
    std::vector<std::string> columns;
    std::vector<ValueColumn> values;  // one per column, in the same order
    // The name of a last boolean column saying whether the record was deleted; empty for none.
    std::string deletedColumn;
};

// Whether value is text holding a NUL character; such a value is reported to lost (the
// databases that read the text writers' output cannot hold it) and written as null.
bool lostNulText(const FieldValue& value, std::uint64_t record, std::string_view column,
                 ProblemList& lost);
