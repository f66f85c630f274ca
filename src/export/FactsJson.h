// A table's facts as one JSON object (one line of JSON Lines); the keys are documented in
// docs/table-facts.schema.json.
#pragma once

#include <string>

#include "TableFacts.h"

// path: the table's path as given to the engine, kept exactly (escaped where JSON needs it);
// one that is not UTF-8 is shown readably, with its bytes in base64 as pathBytes.
// One line, no trailing line break.
std::string factsJson(const std::string& path, const TableFacts& facts);

// The object for a table that could not be opened: its path and the message.
std::string errorJson(const std::string& path, const std::string& message);
