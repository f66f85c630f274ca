// Reads the column definitions from the header of a Paradox table (versions 3.0 to 7).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "CodePage.h"
#include "FieldDef.h"
#include "TableFacts.h"

struct ParadoxHeader {
    std::vector<TFieldDef> fields;       // in order, names decoded (duplicates not yet renamed)
    std::uint32_t passwordChecksum = 0;  // 0 when the table is not encrypted
    CodePageNumber codePage = UnknownCodePage;  // the header's code page word; 0 if none
    TableFacts facts;                           // everything else the header states
};

// How many bytes from the start of the file the header takes, as its first
// ParadoxHeaderLengthBytes bytes (or all the file has) state it.
constexpr std::size_t ParadoxHeaderLengthBytes = 0x58;
std::uint64_t paradoxHeaderLength(std::span<const std::uint8_t> first);

// Block numbers are 16-bit: however large the file, a chain of blocks can name no more.
constexpr std::uint64_t ParadoxMaxBlockNumber = 0xFFFF;

// head: the first bytes of the file (at most 64 KiB); fileSize: the whole file's size;
// encoding: the user's choice of code page for the names (iconv name), empty for none.
// Throws EngineError (without the path) when the header cannot be read.
ParadoxHeader readParadoxHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                const std::string& encoding = {});
