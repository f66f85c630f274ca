/*
 * Serializes the two indexes of a chunk from the same list of pages, so entry n describes the same
 * data page in both. The column index holds parallel lists of null flags, bounds and null counts;
 * the offset index holds one struct per page. hasColumnIndex must be asked before
 * serializeColumnIndex, which would otherwise write a missing bound as an empty one.
 */
#include "PageIndex.h"

#include <algorithm>

#include "ThriftCompactWriter.h"

namespace {

using Type = ThriftCompactWriter::Type;

namespace ColumnIndexField {
constexpr std::int16_t NullPages = 1, MinValues = 2, MaxValues = 3, BoundaryOrder = 4,
                       NullCounts = 5;
}
namespace PageLocationField {
constexpr std::int16_t Offset = 1, CompressedSize = 2, FirstRow = 3;
}
// Pages are not promised to be in any order of their bounds.
constexpr std::int32_t Unordered = 0;

// Five values with five nulls make a null page; a page of no values counts as one too, as 0 equals
// 0.
bool nullPage(const PageIndexEntry& page) {
    return page.statistics.nullCount == page.valueCount;
}

}  // namespace

bool hasColumnIndex(const std::vector<PageIndexEntry>& pages) {
    // One page with values but without bounds rules out the whole chunk's column index, since the
    // lists have no way to skip a page.
    return std::ranges::all_of(pages, [](const PageIndexEntry& page) {
        return nullPage(page) || (page.statistics.min && page.statistics.max);
    });
}

std::string serializeColumnIndex(const std::vector<PageIndexEntry>& pages) {
    ThriftCompactWriter out;
    out.beginStruct();
    out.fieldList(ColumnIndexField::NullPages, Type::BoolTrue, pages.size());
    for (const PageIndexEntry& page : pages) out.elementBool(nullPage(page));
    // A page of nulls only has empty bounds.
    out.fieldList(ColumnIndexField::MinValues, Type::Binary, pages.size());
    // Null pages still take a place in the list, or the later bounds would shift onto the wrong
    // pages.
    for (const PageIndexEntry& page : pages)
        out.elementBinary(nullPage(page) ? std::string() : page.statistics.min.value_or(""));
    out.fieldList(ColumnIndexField::MaxValues, Type::Binary, pages.size());
    for (const PageIndexEntry& page : pages)
        out.elementBinary(nullPage(page) ? std::string() : page.statistics.max.value_or(""));
    out.fieldI32(ColumnIndexField::BoundaryOrder, Unordered);
    out.fieldList(ColumnIndexField::NullCounts, Type::I64, pages.size());
    for (const PageIndexEntry& page : pages) out.elementI64(page.statistics.nullCount);
    out.endStruct();
    return out.take();
}

std::string serializeOffsetIndex(const std::vector<PageIndexEntry>& pages) {
    ThriftCompactWriter out;
    out.beginStruct();
    out.fieldList(1, Type::Struct, pages.size());  // page_locations
    for (const PageIndexEntry& page : pages) {
        out.beginStruct();
        out.fieldI64(PageLocationField::Offset, page.offset);
        out.fieldI32(PageLocationField::CompressedSize, page.compressedSize);
        // Rows are counted from the start of the row group, not of the file.
        out.fieldI64(PageLocationField::FirstRow, page.firstRow);
        out.endStruct();
    }
    out.endStruct();
    return out.take();
}
