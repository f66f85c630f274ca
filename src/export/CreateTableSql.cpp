/*
 * Runs SqlScript for one table; table() is called first, then end().
 */
#include "CreateTableSql.h"

#include "SqlScript.h"

std::string createTableSql(const TableFacts& facts, SqlDialect dialect) {
    SqlScript script(dialect);
    std::string statements = script.table(facts);
    return statements + script.end();
}
