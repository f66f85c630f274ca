// The --json line of one table of an export: the rows written, the deleted records, the
// values lost and the unique indexes made ordinary (docs/export-line.schema.json).
#pragma once

#include <string>

#include "TableExport.h"

// The line, newline included.
std::string exportLine(const std::string& path, const TableExportResult& result);
