// The deep check's result as the "check" object of a table's JSON line (see
// docs/table-facts.schema.json).
#pragma once

#include <string>

#include "TableCheck.h"

// The object alone, compact, on one line.
std::string checkJson(const CheckResult& result);

// The problems alone, as the array of the "problems" key.
std::string problemsJson(const std::vector<CheckProblem>& problems);

// factsLine (one object, as factsJson writes it) with "check" added as its last key.
std::string withCheckJson(std::string factsLine, const CheckResult& result);
