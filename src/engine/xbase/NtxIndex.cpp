#include "xbase/NtxIndex.h"

#include <string>

#include "EngineError.h"

// Layout (decimal offsets, integers little-endian): 0 signature (u16: 0x06 Clipper 5, 0x03
// Clipper Summer '87, bit 0x01 FOR, higher bits Harbour's update flags), 12 item size, 14 key
// size, 22 key expression (256 bytes), 278 unique, 280 descending, 282 FOR expression (256
// bytes; some writers store it without setting bit 0x01), 538 tag name (12 bytes).

namespace {

constexpr std::uint64_t SignatureOffset = 0;
constexpr std::uint64_t ItemSizeOffset = 12;
constexpr std::uint64_t KeySizeOffset = 14;
constexpr std::uint64_t KeyExpressionOffset = 22;
constexpr std::uint64_t ExpressionSize = 256;
constexpr std::uint64_t UniqueOffset = 278;
constexpr std::uint64_t DescendingOffset = 280;
constexpr std::uint64_t ForExpressionOffset = 282;
constexpr std::uint64_t TagNameOffset = 538;
constexpr std::uint64_t TagNameSize = 12;
constexpr std::uint16_t SignatureMask = 0x87FF;  // every flag a writer is known to set
constexpr std::uint16_t Clipper5 = 0x06;
constexpr std::uint16_t Clipper87 = 0x03;
constexpr std::uint16_t KindBits = 0x06;  // the signature without the FOR bit
constexpr std::uint16_t MaxKeySize = 256;
constexpr std::uint16_t PagePointersSize = 8;  // child page and record number beside each key

}  // namespace

HeaderFault checkNtxHeader(std::span<const std::uint8_t> head) {
    const ByteReader reader(head);
    const std::uint16_t signature = reader.u16(SignatureOffset);
    const std::uint16_t kind = signature & KindBits;
    const std::uint16_t keySize = reader.u16(KeySizeOffset);
    const std::uint16_t itemSize = reader.u16(ItemSizeOffset);
    if (!reader.ok())
        return "the file is shorter than its header";
    if ((signature & ~SignatureMask) != 0 ||
        (kind != (Clipper5 & KindBits) && kind != (Clipper87 & KindBits)))
        return "the signature " + hexText(signature) + " is not that of an .ntx file";
    if (keySize < 1 || keySize > MaxKeySize)
        return "the key size " + std::to_string(keySize) + " is not between 1 and " +
               std::to_string(MaxKeySize);
    if (itemSize != keySize + PagePointersSize)
        return "the item size " + std::to_string(itemSize) + " does not fit the key size " +
               std::to_string(keySize);
    return std::nullopt;
}

void readNtx(std::span<const std::uint8_t> head, IndexFileBytes& out) {
    if (const HeaderFault fault = checkNtxHeader(head))
        throw EngineError(*fault);
    out.type = IndexType::Ntx;
    const ByteReader reader(head);
    IndexTagBytes tag;
    tag.expression = storedText(reader, KeyExpressionOffset, ExpressionSize);
    tag.unique = reader.u8(UniqueOffset) != 0;
    tag.descending = reader.u8(DescendingOffset) != 0;
    tag.filter = storedText(reader, ForExpressionOffset, ExpressionSize);
    std::string name = storedText(reader, TagNameOffset, TagNameSize);
    requireOk(reader, "the file is shorter than its header");
    if (tag.expression.empty())
        throw EngineError("the key expression is empty");
    if (!name.empty())
        tag.name = std::move(name);
    out.tags.push_back(std::move(tag));
}
