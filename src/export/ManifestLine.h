// One line of an export's manifest.jsonl: the table tried, the files read (size, time of last
// change, SHA-256), the file written, how many rows, the values lost, or why the table could
// not be read. docs/export-manifest.schema.json describes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TableCheck.h"

struct ManifestFile {
    std::string path;
    std::uint64_t size = 0;
    std::string modified;  // ISO 8601, UTC
    std::string sha256;    // lower-case hex
};

struct ManifestEntry {
    std::string path;                   // the table as the run named or found it
    std::optional<ManifestFile> table;  // absent when the file could not be read at all
    std::vector<ManifestFile> memos;    // memo files read
    std::optional<std::string> output;  // relative to the output folder; absent when none
    std::uint64_t rows = 0;
    std::uint64_t deleted = 0;
    std::vector<CheckProblem> lost;
    std::optional<std::string> error;
};

// The line, newline included.
std::string manifestLine(const ManifestEntry& entry);
