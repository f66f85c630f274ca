#include "DbfHeader.h"

#include "EngineError.h"

std::vector<TFieldDef> readDbfHeader(std::span<const std::uint8_t>, std::uint64_t,
                                     const DbfOptions&) {
    throw EngineError("dBASE tables are not read yet");
}

CodePageNumber codePageFromCpgText(std::string_view) {
    return UnknownCodePage;
}
