// Asks for a table's password on the terminal, without echo.
#pragma once

#include <optional>
#include <string>

// Nothing when standard input is not a terminal or the user ends the input.
std::optional<std::string> askPasswordOnTerminal(const std::string& tablePath, bool retry);
