// A table's facts and warnings as readable text for a terminal, one fact per line.
#pragma once

#include <string>

#include "TableFacts.h"

// Ends with a line break.
std::string factsText(const TableFacts& facts);
