// The deep check's result as plain text for a terminal.
#pragma once

#include <string>

#include "TableCheck.h"

// "sound: ..." on one line, or a line that counts the problems and one indented line per
// problem and example. Ends with a line break. Holds only what the check made readable.
std::string checkText(const CheckResult& result);
