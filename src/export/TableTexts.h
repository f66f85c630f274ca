// One table's text in each form tabulix-report prints it, so the window shows and copies the
// very same text.
#pragma once

#include <string>
#include <string_view>

#include "CreateTableSql.h"
#include "TableCheck.h"
#include "TableFacts.h"

class ReportLines;
class TTable;

// The report, then the facts and warnings and an empty line (--facts). Opens and closes the
// table as the report does; throws as the report does, and when a line does not fit.
void writeReportWithFacts(std::string_view path, TTable& table, ReportLines& lines);

// Adds each line of text to lines; the line break after the last line is optional.
void addLines(std::string_view text, ReportLines& lines);

// The JSON object of a table and its line break (--json).
std::string jsonLine(const std::string& path, const TableFacts& facts);

// The CREATE TABLE statement and an empty line after it (--sql).
std::string sqlStatement(const TableFacts& facts, SqlDialect dialect);

// What the deep check found, after the table's path and a colon (--check).
std::string checkLine(const std::string& path, const CheckResult& result);
