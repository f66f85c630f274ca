/*
 * Converts index types and code page sources to their stable spellings, and index types back
 * again, and compares a file's size with what its header promises. Both index conversions read one
 * table, so they cannot disagree. The size check only adds warnings to the facts and never stops
 * the reading.
 */
#include "TableFacts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<IndexType, std::string_view>, 9> IndexTypeNames{{
    {IndexType::Cdx, "cdx"},
    {IndexType::Idx, "idx"},
    {IndexType::Mdx, "mdx"},
    {IndexType::Ntx, "ntx"},
    {IndexType::Ndx, "ndx"},
    {IndexType::Nsx, "nsx"},
    {IndexType::Px, "px"},
    {IndexType::Xnn, "xnn"},
    {IndexType::Xgn, "xgn"},
}};
// indexTypeName uses the enumerator's value as a position, so an entry out of order would give a
// wrong name; this stops the build instead.
static_assert(std::ranges::all_of(IndexTypeNames,
                                  [](const auto& entry) {
                                      // The entry's distance from the start of the array is its
                                      // position: Mdx, value 2, must be the third.
                                      return &entry - IndexTypeNames.data() ==
                                             static_cast<std::ptrdiff_t>(entry.first);
                                  }),
              "one entry per type, in the enumeration's order");

}  // namespace

std::string_view indexTypeName(IndexType type) {
    return IndexTypeNames[static_cast<std::size_t>(type)].second;
}

// The match is exact: "cdx" is found, "CDX" is not.
std::optional<IndexType> indexTypeNamed(std::string_view name) {
    for (const auto& [type, spelling] : IndexTypeNames)
        if (spelling == name)
            return type;
    return std::nullopt;
}

// Fallback leaves the switch and shares the final return with any value outside the enumeration.
std::string_view codePageSourceName(CodePageSource source) {
    switch (source) {
        case CodePageSource::Option:
            return "option";
        case CodePageSource::Cpg:
            return "cpg";
        case CodePageSource::DriverName:
            return "driverName";
        case CodePageSource::LanguageDriver:
            return "languageDriver";
        case CodePageSource::ParadoxCodePage:
            return "paradoxCodePage";
        case CodePageSource::Utf8:
            return "utf8";
        case CodePageSource::Detected:
            return "detected";
        case CodePageSource::Fallback:
            break;
    }
    return "fallback";
}

void checkFileSize(TableFacts& facts, std::uint64_t units, std::uint64_t unitSize,
                   std::string_view unitName, std::uint64_t slack) {
    // Without a unit size there is nothing to compare, and the division below would be by zero.
    if (unitSize == 0)
        return;
    // A header of 100 bytes and 10 records of 20 need 300.
    const std::uint64_t expected = facts.headerLength + units * unitSize;
    const std::string content = "the header and " + std::to_string(units) + " " +
                                std::string(unitName) + " of " + std::to_string(unitSize) +
                                " bytes need " + std::to_string(expected);
    if (facts.fileSize < expected) {
        // With those numbers a file of 250 bytes holds (250 - 100) / 20 = 7 whole records. The min
        // keeps the unsigned subtraction from wrapping when the file ends inside the header; the
        // result is then 0.
        const std::uint64_t fit =
            (facts.fileSize - std::min(facts.fileSize, facts.headerLength)) / unitSize;
        facts.warn(WarningCode::FileTruncated, "the file is " + std::to_string(facts.fileSize) +
                                                   " bytes, shorter than " + content + "; " +
                                                   std::to_string(fit) + " whole " +
                                                   std::string(unitName) + " fit");
    } else if (facts.fileSize > expected + slack) {
        // Reached only beyond the slack: with a slack of 1, 301 bytes pass silently and 302 are
        // reported.
        facts.warn(WarningCode::FileTooLong, "the file is " + std::to_string(facts.fileSize) +
                                                 " bytes, longer than " + content);
    }
}
