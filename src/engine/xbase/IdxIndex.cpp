/*
 * Validates the fixed header of an index file and turns it into one tag with its key length,
 * unique flag, key expression and optional filter. The check reports a fault as text instead of
 * throwing, while the reader runs that same check first and throws on its fault. Both work only on
 * the bytes passed in and keep no state between calls.
 */
#include "xbase/IdxIndex.h"

#include <string>

#include "EngineError.h"

// Layout (decimal offsets, integers little-endian): 0 root node, 4 free list (-1 when none),
// 8 end of file, 12 key length (u16), 14 options (0x01 unique, 0x08 FOR), 16 key expression
// (220 bytes), 236 FOR expression (220 bytes).

namespace {

constexpr std::uint64_t RootOffset = 0;
constexpr std::uint64_t FreeListOffset = 4;
constexpr std::uint64_t KeyLengthOffset = 12;
constexpr std::uint64_t OptionsOffset = 14;
constexpr std::uint64_t KeyExpressionOffset = 16;
constexpr std::uint64_t ForExpressionOffset = 236;
constexpr std::uint64_t ExpressionSize = 220;
constexpr std::uint8_t UniqueOption = 0x01;
constexpr std::uint8_t ForOption = 0x08;
constexpr std::uint16_t MaxKeyLength = 100;
// The -1 of the layout as an unsigned read returns it.
constexpr std::uint32_t NoFreeList = 0xFFFFFFFF;

}  // namespace

HeaderFault checkIdxHeader(std::span<const std::uint8_t> head) {
    const ByteReader reader(head);
    const std::uint32_t root = reader.u32(RootOffset);
    const std::uint32_t freeList = reader.u32(FreeListOffset);
    const std::uint16_t keyLength = reader.u16(KeyLengthOffset);
    const std::uint8_t options = reader.u8(OptionsOffset);
    // One test covers the four reads above and must come before their values are judged.
    if (!reader.ok())
        return "the file is shorter than its header";
    // Zero is a multiple of the node size, so the root needs its own test against it; a free list
    // of 0 passes.
    if (root == 0 || root % IndexNodeBytes != 0 ||
        (freeList != NoFreeList && freeList % IndexNodeBytes != 0))
        return "the root node or free list is not on a node boundary";
    if (keyLength < 1 || keyLength > MaxKeyLength)
        return "the key length " + std::to_string(keyLength) + " is not between 1 and " +
               std::to_string(MaxKeyLength);
    // Clears the two known bits and refuses what remains: 0x09 passes, 0x11 leaves 0x10 and fails.
    if ((options & ~(UniqueOption | ForOption)) != 0)
        return "the options byte " + hexText(options) + " holds flags no writer sets";
    return std::nullopt;
}

// Appends to out.tags and throws EngineError on a bad header. The type is set before the
// expressions are read, so a later throw leaves it set but adds no tag.
void readIdx(std::span<const std::uint8_t> head, IndexFileBytes& out) {
    if (const HeaderFault fault = checkIdxHeader(head))
        throw EngineError(*fault);
    out.type = IndexType::Idx;
    const ByteReader reader(head);
    IndexTagBytes tag;
    const std::uint8_t options = reader.u8(OptionsOffset);
    tag.unique = (options & UniqueOption) != 0;
    tag.keyLength = reader.u16(KeyLengthOffset);
    tag.expression = storedText(reader, KeyExpressionOffset, ExpressionSize);
    // The FOR area holds whatever was there before unless the option says it is in use.
    if ((options & ForOption) != 0)
        tag.filter = storedText(reader, ForExpressionOffset, ExpressionSize);
    // The earlier check read only up to offset 14, while the key expression runs to 236 and the
    // FOR expression to 456. Testing before the empty check lets a short file be reported as
    // short.
    requireOk(reader, "the file is shorter than its header");
    if (tag.expression.empty())
        throw EngineError("the key expression is empty");
    out.tags.push_back(std::move(tag));
}
