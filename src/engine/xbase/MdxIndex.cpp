/*
 * Lists the tags of an .mdx file by following each tag table entry in the first bytes to a tag
 * header elsewhere in the file. checkMdxHeader judges the header alone; readMdx runs it again
 * before it fills out, so the later arithmetic can rely on the entry length and the tag count. A
 * broken header or tag table ends the reading with EngineError, while a fault in one tag is noted
 * in out.faults and the next tag is tried. Tags already appended stay in out in both cases.
 */
#include "xbase/MdxIndex.h"

#include <set>
#include <string>

#include "EngineError.h"

// Layout (decimal offsets, integers little-endian):
//   File header: 0 version, 4 the table's name (16 bytes), 20 block size in 512-byte pages,
//     22 block size in bytes, 25 tag table entries, 26 tag entry length (32), 28 tags in use.
//   Tag table from 544, 32 bytes an entry: +0 the tag header's page (512-byte unit), +4 the tag
//     name (11 bytes). Its key-format and key-type bytes are not reliable; the tag header's are.
//   Tag header: 8 key format (0x08 descending, 0x40 unique), 23 unique flag, 24 key expression
//     (NUL-terminated, up to 220 bytes), 245 FOR flag, 762 FOR expression.

namespace {

constexpr std::uint64_t TableNameOffset = 4;
constexpr std::uint64_t TableNameSize = 16;
constexpr std::uint64_t BlockPagesOffset = 20;
constexpr std::uint64_t BlockBytesOffset = 22;
constexpr std::uint64_t TagEntryLengthOffset = 26;
constexpr std::uint64_t TagsInUseOffset = 28;
constexpr std::uint64_t TagTableOffset = 544;
constexpr std::uint64_t TagEntrySize = 32;
constexpr std::uint64_t TagPageOffset = 0;
constexpr std::uint64_t TagNameOffset = 4;
constexpr std::uint64_t TagNameSize = 11;
constexpr std::uint64_t MaxMdxTags = 47;  // dBASE's limit; the table has 48 entries

constexpr std::uint64_t KeyFormatOffset = 8;
constexpr std::uint64_t UniqueFlagOffset = 23;
constexpr std::uint64_t KeyExpressionOffset = 24;
constexpr std::uint64_t KeyExpressionSize = 220;
constexpr std::uint64_t ForFlagOffset = 245;
constexpr std::uint64_t ForExpressionOffset = 762;
constexpr std::uint64_t ForExpressionSize = 220;
// The end of the last field read: 762 + 220 = 982 bytes, so one read brings in a whole tag header.
constexpr std::uint64_t TagHeaderBytes = ForExpressionOffset + ForExpressionSize;
constexpr std::uint8_t DescendingFormat = 0x08;
constexpr std::uint8_t UniqueFormat = 0x40;

// The full table ends at 544 + 48 * 32 = 2080, well inside the first 16384 bytes, so readMdx takes
// every entry from head without another read.
static_assert(TagTableOffset + (MaxMdxTags + 1) * TagEntrySize <= IndexFirstReadBytes);
static_assert(MaxMdxTags <= MaxIndexTags && TagHeaderBytes <= IndexHeaderBytes);

}  // namespace

HeaderFault checkMdxHeader(std::span<const std::uint8_t> head) {
    const ByteReader reader(head);
    const std::uint16_t pages = reader.u16(BlockPagesOffset);
    const std::uint16_t bytes = reader.u16(BlockBytesOffset);
    const std::uint8_t entryLength = reader.u8(TagEntryLengthOffset);
    const std::uint16_t tags = reader.u16(TagsInUseOffset);
    // The values above mean nothing if one of the reads ran past the end, so this test has to come
    // before they are judged.
    if (!reader.ok())
        return "the file is shorter than its header";
    // The product is 64 bits wide: 2 pages need 1024 bytes, and 128 pages give 65536, which no u16
    // can equal, rather than wrapping to 0.
    if (pages == 0 || bytes != pages * IndexNodeBytes)
        return "the block size of " + std::to_string(bytes) + " bytes is not " +
               std::to_string(pages) + " pages of " + std::to_string(IndexNodeBytes);
    if (entryLength != TagEntrySize)
        return "the tag entries are " + std::to_string(entryLength) + " bytes long, not " +
               std::to_string(TagEntrySize);
    if (tags > MaxMdxTags)
        return "the header says " + std::to_string(tags) + " tags are in use, more than " +
               std::to_string(MaxMdxTags);
    return std::nullopt;
}

void readMdx(IndexSource& source, std::span<const std::uint8_t> head, IndexFileBytes& out) {
    if (const HeaderFault fault = checkMdxHeader(head))
        throw EngineError(*fault);
    out.type = IndexType::Mdx;
    const ByteReader header(head);
    out.tableName = storedText(header, TableNameOffset, TableNameSize);
    const std::uint64_t tags = header.u16(TagsInUseOffset);
    std::set<std::uint64_t> seen;
    for (std::uint64_t i = 0; i < tags; ++i) {
        const std::uint64_t entry = TagTableOffset + i * TagEntrySize;
        // Widened before the multiplication, since a large page number times 512 does not fit 32
        // bits. Page 8 gives offset 4096.
        const std::uint64_t offset =
            std::uint64_t{header.u32(entry + TagPageOffset)} * IndexNodeBytes;
        IndexTagBytes tag;
        tag.name = storedText(header, entry + TagNameOffset, TagNameSize);
        requireOk(header, "the tag table is cut short at tag " + std::to_string(i + 1));
        const std::string which = tagPlace(i + 1, offset);
        // The lower bound is the end of the entries in use: with 3 tags it is 544 + 96 = 640, so
        // page 1 (offset 512) is refused and page 2 (offset 1024) may pass. seen must outlive the
        // loop to catch two entries that share a header.
        if (const HeaderFault fault =
                tagHeaderFault(offset, TagHeaderBytes, TagTableOffset + tags * TagEntrySize,
                               source.size(), seen)) {
            out.faults.push_back(which + " " + *fault);
            continue;
        }
        // These bytes hold only until the next read, so whatever the tag keeps from them is copied
        // into its own strings in this round.
        const std::span<const std::uint8_t> bytes = source.read(offset, TagHeaderBytes);
        const ByteReader reader(bytes);
        const std::uint8_t format = reader.u8(KeyFormatOffset);
        // Either mark is enough to make the tag unique. A format byte of 0x48 has both bits and
        // gives a unique, descending tag.
        tag.unique = (format & UniqueFormat) != 0 || reader.u8(UniqueFlagOffset) != 0;
        tag.descending = (format & DescendingFormat) != 0;
        tag.expression = storedText(reader, KeyExpressionOffset, KeyExpressionSize);
        // Without the flag the filter stays empty, whatever bytes lie at 762.
        if (reader.u8(ForFlagOffset) != 0)
            tag.filter = storedText(reader, ForExpressionOffset, ForExpressionSize);
        if (!reader.ok() || tag.expression.empty()) {
            out.faults.push_back(which +
                                 (reader.ok() ? ": the key expression is empty" : " is cut short"));
            continue;
        }
        out.tags.push_back(std::move(tag));
    }
}
