// What a manifest says of a file read: its size, when it last changed, and its SHA-256, so that
// a later run (or another machine) can tell whether the table is the one exported.
#pragma once

#include <optional>
#include <string>

#include "ManifestLine.h"

// Empty when the file cannot be opened or read.
std::optional<ManifestFile> digestFile(const std::string& path);
