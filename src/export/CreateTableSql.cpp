#include "CreateTableSql.h"

std::string createTableSql(const TableFacts&, SqlDialect) {
    return {};
}
