// Read-only access to a table file and the files beside it. The only file-system code of the
// engine; it never writes, creates or locks anything.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct TableFileHead {
    std::vector<std::uint8_t> bytes;  // the first bytes of the file, at most the size asked for
    std::uint64_t fileSize = 0;       // the whole file's size when it was opened
};

// Reads the first maxBytes of a regular file. Throws EngineError (without the path) when the
// file cannot be opened or read, is not a regular file, or another program holds a write lock
// on it.
TableFileHead readTableHead(const std::string& path, std::size_t maxBytes);

// The files beside tablePath with the same base name (compared without regard to ASCII case),
// keyed by their extension in lower case: ".fpt" -> its path. One pass over the folder.
std::map<std::string, std::string> findCompanionFiles(const std::string& tablePath);

// The first maxBytes of a small text file; nothing when it cannot be read.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes);
