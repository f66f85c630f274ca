#include "ForeignFile.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct Signature {
    std::string_view magic;
    const char* description;
};

constexpr std::array<Signature, 6> Signatures = {{
    {{"SQLite format 3\0", 16}, "a SQLite database"},
    {"PK\x03\x04", "a ZIP archive"},
    {"%PDF-", "a PDF document"},
    {"\x1F\x8B", "a gzip archive"},
    {"\x7F"
     "ELF",
     "a program"},
    {{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8}, "a Microsoft Office or Access document"},
}};

}  // namespace

std::optional<std::string> describeForeignFile(std::span<const std::uint8_t> head) {
    for (const Signature& signature : Signatures) {
        if (head.size() >= signature.magic.size() &&
            std::equal(signature.magic.begin(), signature.magic.end(), head.begin(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return std::string(signature.description);
    }
    return std::nullopt;
}
