// Recognises common files that are not tables, so the user is told what the file really is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// "a SQLite database", "a ZIP archive", ...; nothing when the first bytes say nothing known.
// Asked only after a table reader refused the file, so it never turns a table away.
std::optional<std::string> describeForeignFile(std::span<const std::uint8_t> head);
