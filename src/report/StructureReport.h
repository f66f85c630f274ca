// Writes the plain-text structure report of a table.
#pragma once

#include <string_view>

class ReportLines;
class TableStructure;

// Opens the table, replaces the lines with the report and closes the table again.
// Does nothing when selectedPath is empty. When opening fails the lines keep what they held and
// the error propagates; when a line is refused the report stops there and the table is closed.
void writeStructureReport(std::string_view selectedPath, TableStructure& table,
                          ReportLines& lines);
