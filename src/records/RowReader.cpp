#include "RowReader.h"

#include "EngineError.h"

std::vector<ValueColumn> valueColumns(const TableFacts& facts) {
    std::vector<ValueColumn> columns;
    for (const ColumnFacts& column : facts.columns) {
        if (!column.system)
            columns.push_back(ValueColumn{});
    }
    return columns;
}

RowReadResult readRowSources(const TableFacts&, CheckSource&, CheckSource*,
                             const RowReadOptions&, RowSink&) {
    return {};
}

RowReadResult readRows(const TableFacts&, const RowReadOptions&, RowSink&) {
    return {};
}
