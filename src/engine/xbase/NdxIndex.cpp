#include "xbase/NdxIndex.h"

#include <string>

#include "EngineError.h"

// Layout (decimal offsets, integers little-endian): 0 root block, 4 block count, 12 key length
// (u16), 14 keys per block, 16 key type (0 character, 1 numeric or date), 18 entry size,
// 23 unique, 24 key expression (NUL-terminated; the bytes after the NUL are junk in real files).

namespace {

constexpr std::uint64_t KeyLengthOffset = 12;
constexpr std::uint64_t KeyTypeOffset = 16;
constexpr std::uint64_t EntrySizeOffset = 18;
constexpr std::uint64_t UniqueOffset = 23;
constexpr std::uint64_t KeyExpressionOffset = 24;
constexpr std::uint64_t KeyExpressionSize = 488;  // to the end of the 512-byte header
constexpr std::uint16_t MaxKeyLength = 100;       // dBASE III's limit
constexpr std::uint16_t NumericKey = 1;
constexpr std::uint16_t PointersSize = 8;  // child block and record number beside each key

}  // namespace

HeaderFault checkNdxHeader(std::span<const std::uint8_t> head) {
    const ByteReader reader(head);
    const std::uint16_t keyLength = reader.u16(KeyLengthOffset);
    const std::uint16_t keyType = reader.u16(KeyTypeOffset);
    const std::uint16_t entrySize = reader.u16(EntrySizeOffset);
    if (!reader.ok())
        return "the file is shorter than its header";
    if (keyLength < 1 || keyLength > MaxKeyLength)
        return "the key length " + std::to_string(keyLength) + " is not between 1 and " +
               std::to_string(MaxKeyLength);
    if (keyType > NumericKey)
        return "the key type " + std::to_string(keyType) + " is neither 0 nor 1";
    if (entrySize != (keyLength + 3u) / 4u * 4u + PointersSize)
        return "the entry size " + std::to_string(entrySize) + " does not fit the key length " +
               std::to_string(keyLength);
    return std::nullopt;
}

void readNdx(std::span<const std::uint8_t> head, IndexFileBytes& out) {
    if (const HeaderFault fault = checkNdxHeader(head))
        throw EngineError(*fault);
    out.type = IndexType::Ndx;
    const ByteReader reader(head);
    IndexTagBytes tag;
    tag.expression = storedText(reader, KeyExpressionOffset, KeyExpressionSize);
    tag.unique = reader.u8(UniqueOffset) != 0;
    tag.keyLength = reader.u16(KeyLengthOffset);
    requireOk(reader, "the file is shorter than its header");
    if (tag.expression.empty())
        throw EngineError("the key expression is empty");
    out.tags.push_back(std::move(tag));
}
