// Reads the column definitions from the header of a Paradox table (versions 3.0 to 7).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "CodePage.h"
#include "FieldDef.h"

struct ParadoxHeader {
    std::vector<TFieldDef> fields;        // in order, names decoded (duplicates not yet renamed)
    std::uint32_t passwordChecksum = 0;   // 0 when the table is not encrypted
    CodePageNumber codePage = UnknownCodePage;
};

// head: the first bytes of the file (at most 64 KiB); fileSize: the whole file's size.
// Throws EngineError (without the path) when the header cannot be read.
ParadoxHeader readParadoxHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize);
