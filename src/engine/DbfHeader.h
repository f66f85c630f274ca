// Reads the column definitions from the header of a dBASE, FoxPro or Visual FoxPro table.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "CodePage.h"
#include "FieldDef.h"

struct DbfOptions {
    bool foxPro = false;                       // a .fpt or .cdx file stands beside the table
    CodePageNumber cpgCodePage = UnknownCodePage;  // from a .cpg file beside the table
};

// head: the first bytes of the file (at most 64 KiB); fileSize: the whole file's size.
// Returns the columns in order with names decoded to UTF-8 (duplicates not yet renamed).
// Throws EngineError (without the path) when the header cannot be read.
std::vector<TFieldDef> readDbfHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                     const DbfOptions& options);

// The code page named by a .cpg file's text ("1252", "UTF-8", "ANSI 1251"); unknown if none.
CodePageNumber codePageFromCpgText(std::string_view text);
