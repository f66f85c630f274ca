// Reads the column definitions from the header of a dBASE, FoxPro or Visual FoxPro table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "CodePage.h"
#include "FieldDef.h"
#include "TableFacts.h"

struct DbfOptions {
    // A .fpt or .cdx file stands beside the table: it is FoxPro, whatever its version byte
    // says. The kinds stay the same; the family and version names change.
    bool foxPro = false;
    CodePageNumber cpgCodePage = UnknownCodePage;  // from a .cpg file beside the table
    std::string encoding;  // the user's choice of code page for the names (iconv name)
};

// How many bytes from the start of the file the header takes, as its first
// DbfHeaderLengthBytes bytes (or all the file has) state it.
constexpr std::size_t DbfHeaderLengthBytes = 32;
std::uint64_t dbfHeaderLength(std::span<const std::uint8_t> first);

// head: the first bytes of the file (at most 64 KiB); fileSize: the whole file's size.
// Returns the columns in order with names decoded to UTF-8 (duplicates not yet renamed) and,
// when facts is given, fills it with everything else the header states.
// Throws EngineError (without the path) when the header cannot be read.
std::vector<TFieldDef> readDbfHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                     const DbfOptions& options, TableFacts* facts = nullptr);
