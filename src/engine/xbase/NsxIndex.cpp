/*
 * Lists the tags of an .nsx file by walking the tag list in the root header and reading the
 * separate header each entry points to. checkNsxHeader must pass first, as its limit on the tag
 * count bounds the walk; readNsx calls it itself. The signature of the root header is kept and
 * compared with that of each tag header. A fault in the root header or the list throws
 * EngineError, but a fault in one tag only adds to out.faults and leaves the others readable.
 */
#include "xbase/NsxIndex.h"

#include <set>
#include <string>

#include "EngineError.h"

// Layout (decimal offsets, integers little-endian):
//   Root header (1024 bytes): 0 signature ('i', or 'I' for files past 4 GiB), 2 tag count,
//     14 tag list, 16 bytes an entry: the tag name (12 bytes, NUL-terminated) and the offset of
//     its header (u32).
//   Tag header (1024 bytes): 0 the same signature, 10 unique (u16), 12 descending (u16),
//     14 key expression (256 bytes), 270 FOR expression (256 bytes).

namespace {

constexpr std::uint64_t SignatureOffset = 0;
constexpr std::uint64_t TagCountOffset = 2;
constexpr std::uint64_t TagListOffset = 14;
constexpr std::uint64_t TagEntrySize = 16;
constexpr std::uint64_t TagNameSize = 12;
// Counted from the start of an entry, right after the name: the second entry starts at 14 + 16 =
// 30 and has its header offset at 42.
constexpr std::uint64_t TagOffsetOffset = 12;
constexpr std::uint64_t MaxNsxTags = 50;  // the tag list's room in the root header
constexpr std::uint8_t Signature = 'i';
constexpr std::uint8_t LargeSignature = 'I';

constexpr std::uint64_t UniqueOffset = 10;
constexpr std::uint64_t DescendingOffset = 12;
constexpr std::uint64_t KeyExpressionOffset = 14;
constexpr std::uint64_t ForExpressionOffset = 270;
constexpr std::uint64_t ExpressionSize = 256;
// 270 + 256 = 526 bytes, the part of the 1024-byte tag header that is used here.
constexpr std::uint64_t TagHeaderBytes = ForExpressionOffset + ExpressionSize;

static_assert(MaxNsxTags <= MaxIndexTags && TagHeaderBytes <= IndexHeaderBytes);

}  // namespace

HeaderFault checkNsxHeader(std::span<const std::uint8_t> head) {
    const ByteReader reader(head);
    const std::uint8_t signature = reader.u8(SignatureOffset);
    const std::uint16_t tags = reader.u16(TagCountOffset);
    if (!reader.ok())
        return "the file is shorter than its header";
    if (signature != Signature && signature != LargeSignature)
        return "the signature byte " + hexText(signature) + " is not that of an .nsx file";
    // With at most 50 entries the list ends by 14 + 50 * 16 = 814, inside the root header.
    if (tags > MaxNsxTags)
        return "the header lists " + std::to_string(tags) + " tags, more than " +
               std::to_string(MaxNsxTags);
    return std::nullopt;
}

void readNsx(IndexSource& source, std::span<const std::uint8_t> head, IndexFileBytes& out) {
    if (const HeaderFault fault = checkNsxHeader(head))
        throw EngineError(*fault);
    out.type = IndexType::Nsx;
    const ByteReader header(head);
    const std::uint8_t signature = header.u8(SignatureOffset);
    const std::uint64_t tags = header.u16(TagCountOffset);
    std::set<std::uint64_t> seen;
    for (std::uint64_t i = 0; i < tags; ++i) {
        const std::uint64_t entry = TagListOffset + i * TagEntrySize;
        IndexTagBytes tag;
        tag.name = storedText(header, entry, TagNameSize);
        const std::uint64_t offset = header.u32(entry + TagOffsetOffset);
        // Tested before the offset is used: a list that ends early has no later entries to go on
        // with, so this throws instead of skipping one tag.
        requireOk(header, "the tag list is cut short at tag " + std::to_string(i + 1));
        const std::string which = tagPlace(i + 1, offset);
        // A tag header may start no earlier than 1024, behind the whole root header, however few
        // tags the list holds.
        if (const HeaderFault fault =
                tagHeaderFault(offset, TagHeaderBytes, IndexHeaderBytes, source.size(), seen)) {
            out.faults.push_back(which + " " + *fault);
            continue;
        }
        const std::span<const std::uint8_t> bytes = source.read(offset, TagHeaderBytes);
        const ByteReader reader(bytes);
        tag.unique = reader.u16(UniqueOffset) != 0;
        tag.descending = reader.u16(DescendingOffset) != 0;
        tag.expression = storedText(reader, KeyExpressionOffset, ExpressionSize);
        // No flag is consulted for the FOR expression: empty text is what says that the tag has no
        // filter.
        tag.filter = storedText(reader, ForExpressionOffset, ExpressionSize);
        // The two signatures must be equal, not merely both known: an 'I' header in an 'i' file is
        // refused and its tag left out.
        if (reader.u8(SignatureOffset) != signature) {
            out.faults.push_back(which + " does not start with the file's signature");
            continue;
        }
        if (!reader.ok() || tag.expression.empty()) {
            out.faults.push_back(which +
                                 (reader.ok() ? ": the key expression is empty" : " is cut short"));
            continue;
        }
        // Reached only with a non-empty expression, so addTags can set one for each tag it gets.
        out.tags.push_back(std::move(tag));
    }
}
