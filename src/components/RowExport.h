// "Export Rows...": one table's rows written into a new file, as work off the window's thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "BackgroundWork.h"
#include "ExportFileDialog.h"
#include "TableExport.h"

struct RowExportJob {
    std::shared_ptr<TableExport> exporter;  // the one that opened the table
    ExportTable table;
    ExportChoice output;
};

// Writes the table's rows into the output, made under a temporary name beside it and given its
// name only when complete, never over a file that exists; on cancel or failure it is removed
// and the exception goes on. Returns the text to show: the line rowExportNews gives, then what
// was lost.
std::string runRowExport(const RowExportJob& job, const WorkControl& control);

// "12,345 rows of ORDERS.DBF written to orders.sqlite", with the number of lost values when
// there are any; file names made readable.
QString rowExportNews(std::uint64_t rows, std::uint64_t lost, const std::string& tablePath,
                      const std::string& outputPath);
