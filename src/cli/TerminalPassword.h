// Asks for a table's password on the controlling terminal, without echo.
#pragma once

#include <optional>
#include <string>

// Reads one line from /dev/tty with echo off, prompting there. Nothing when there is no
// terminal or the user ends the input. The terminal's settings are restored on every way out,
// a signal that ends or stops the program included.
std::optional<std::string> askPasswordOnTerminal(const std::string& tablePath, bool retry);

// Whether the process has a controlling terminal to ask on.
bool hasTerminal();
