// A table in the output form the command line chose, as one text to write at once.
#pragma once

#include <string>

#include "Options.h"
#include "TableCheck.h"
#include "Table.h"

// Opens the table (throws EngineError when it cannot) and returns its report, report and
// facts or JSON line (nothing for SQL, which the run writes from the facts); table.Facts()
// holds its facts afterwards.
std::string tableOutput(const std::string& path, TTable& table, const Options& options);

// --check: opens the table, reads every record and memo, and returns the check's plain text
// (after the table's readable path) or the JSON line with its "check" object; sound says
// whether no problem was found. Throws EngineError when the table cannot be read.
std::string checkOutput(const std::string& path, TTable& table, const Options& options,
                        const CheckControl& control, bool& sound);

// What standard output carries for a table or folder that failed: a JSON error object in the
// JSON form, else nothing (the message goes to standard error).
std::string failureOutput(const std::string& path, const std::string& message,
                          const Options& options);
