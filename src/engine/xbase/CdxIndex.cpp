#include "xbase/CdxIndex.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "EngineError.h"

// Layout, integers little-endian unless marked:
//   Header (1024 bytes at 0, and the same for each tag of a compound file): 0x00 root node,
//     0x0C key length (u16), 0x0E options (0x01 unique, 0x04 candidate, 0x20 compact,
//     0x40 compound), 0x1F6 descending (u16), 0x1F8/0x1FA FOR expression position and length,
//     0x1FC/0x1FE key expression position and length (positions relative to the expression
//     pool at 0x200, 512 bytes).
//   Node (512 bytes): 0x00 attributes (u16, 0x02 leaf), 0x02 key count, 0x08 right sibling.
//     Interior entries from 0x0C: key, record number and child node (both big-endian u32).
//     Leaf: 0x14/0x15/0x16 bits of record number, duplicate count and trailing count in an
//     entry, 0x17 bytes per entry, entries from 0x18; the keys are packed from the node's end
//     backwards, each sharing `duplicate` leading bytes with the one before and dropping
//     `trailing` blanks.
// A compound file's directory is such an index whose keys are the tag names and whose record
// numbers are the offsets of the tags' headers; it is sorted by name, and the tags were made in
// the order of their header offsets. Only the directory's nodes and the tag headers are read.

namespace {

constexpr std::uint64_t RootOffset = 0x00;
constexpr std::uint64_t KeyLengthOffset = 0x0C;
constexpr std::uint64_t OptionsOffset = 0x0E;
constexpr std::uint64_t DescendingOffset = 0x1F6;
constexpr std::uint64_t ForPositionOffset = 0x1F8;
constexpr std::uint64_t ForLengthOffset = 0x1FA;
constexpr std::uint64_t KeyPositionOffset = 0x1FC;
constexpr std::uint64_t KeyExpressionLengthOffset = 0x1FE;
constexpr std::uint64_t PoolOffset = 0x200;
constexpr std::uint64_t PoolSize = 0x200;

constexpr std::uint8_t UniqueOption = 0x01;
constexpr std::uint8_t CandidateOption = 0x04;
constexpr std::uint8_t CompactOption = 0x20;
constexpr std::uint8_t CompoundOption = 0x40;
constexpr std::uint16_t MaxKeyLength = 240;  // the longest compact key FoxPro writes

constexpr std::uint64_t AttributesOffset = 0x00;
constexpr std::uint64_t KeyCountOffset = 0x02;
constexpr std::uint64_t RightOffset = 0x08;
constexpr std::uint64_t InteriorEntriesOffset = 0x0C;
constexpr std::uint64_t RecordBitsOffset = 0x14;
constexpr std::uint64_t DuplicateBitsOffset = 0x15;
constexpr std::uint64_t TrailingBitsOffset = 0x16;
constexpr std::uint64_t EntryBytesOffset = 0x17;
constexpr std::uint64_t LeafEntriesOffset = 0x18;
constexpr std::uint16_t LeafNode = 0x02;
constexpr std::uint32_t NoNode = 0xFFFFFFFF;
constexpr std::uint64_t MaxEntryBytes = 8;  // an entry is read as one 64-bit number
// Record numbers are 32-bit; a duplicate or trailing count never exceeds a key's 240 bytes.
// Together they stay below 64 bits, so no shift of an entry runs past its width.
constexpr unsigned MaxRecordBits = 32;
constexpr unsigned MaxCountBits = 8;

struct DirectoryEntry {
    std::string name;
    std::uint64_t offset = 0;
};

std::uint64_t lowBits(std::uint64_t value, unsigned bits) {
    return bits >= 64 ? value : value & ((std::uint64_t{1} << bits) - 1);
}

std::string nodeName(std::uint64_t offset, bool root) {
    return root ? "the tag directory's root node" : "a tag directory node at " + hexText(offset);
}

// The tag directory's walk: down the first entries to the first leaf, then right along the
// leaves. Each node is visited once; a loop or an overlong chain is a fault.
class DirectoryWalk {
public:
    DirectoryWalk(IndexSource& source, std::uint16_t keyLength)
        : m_source(source), m_keyLength(keyLength) {}

    // Appends the entries of every leaf; throws EngineError at the first fault.
    void walk(std::uint64_t root, std::vector<DirectoryEntry>& entries) {
        std::uint64_t offset = root;
        std::span<const std::uint8_t> node = readNode(root, true);
        while ((ByteReader(node).u16(AttributesOffset) & LeafNode) == 0) {
            const ByteReader reader(node);
            if (reader.u16(KeyCountOffset) == 0)
                throw EngineError(nodeName(offset, offset == root) + " holds no keys");
            const std::uint64_t child =
                reader.u32be(InteriorEntriesOffset + m_keyLength + 4);
            requireOk(reader, nodeName(offset, offset == root) + " is cut short");
            offset = child;
            node = readNode(offset, false);
        }
        for (;;) {
            decodeLeaf(node, offset, entries);
            const std::uint32_t right = ByteReader(node).u32(RightOffset);
            if (right == NoNode)
                return;
            offset = right;
            node = readNode(offset, false);
            if ((ByteReader(node).u16(AttributesOffset) & LeafNode) == 0)
                throw EngineError(nodeName(offset, false) +
                                  " follows a leaf but is not one itself");
        }
    }

private:
    std::span<const std::uint8_t> readNode(std::uint64_t offset, bool root) {
        if (offset < IndexHeaderBytes)
            throw EngineError(nodeName(offset, root) + " lies inside the file's header");
        if (offset > m_source.size() || IndexNodeBytes > m_source.size() - offset)
            throw EngineError(nodeName(offset, root) + " lies past the end of the file");
        if (!m_visited.insert(offset).second)
            throw EngineError("the tag directory's nodes form a loop at " + hexText(offset));
        if (m_visited.size() > MaxDirectoryNodes)
            throw EngineError("the tag directory has more than " +
                              std::to_string(MaxDirectoryNodes) + " nodes");
        return m_source.read(offset, IndexNodeBytes);
    }

    void decodeLeaf(std::span<const std::uint8_t> node, std::uint64_t offset,
                    std::vector<DirectoryEntry>& entries) const {
        const ByteReader reader(node);
        const std::uint64_t keyCount = reader.u16(KeyCountOffset);
        const unsigned recordBits = reader.u8(RecordBitsOffset);
        const unsigned duplicateBits = reader.u8(DuplicateBitsOffset);
        const unsigned trailingBits = reader.u8(TrailingBitsOffset);
        const std::uint64_t entryBytes = reader.u8(EntryBytesOffset);
        const std::string where = nodeName(offset, false);
        if (entryBytes == 0 || entryBytes > MaxEntryBytes || recordBits > MaxRecordBits ||
            duplicateBits > MaxCountBits || trailingBits > MaxCountBits ||
            recordBits + duplicateBits + trailingBits > entryBytes * 8)
            throw EngineError(where + " packs " + std::to_string(recordBits) + "+" +
                              std::to_string(duplicateBits) + "+" + std::to_string(trailingBits) +
                              " bits into entries of " + std::to_string(entryBytes) + " bytes");
        const std::uint64_t entriesEnd = LeafEntriesOffset + keyCount * entryBytes;
        if (entriesEnd > IndexNodeBytes)
            throw EngineError(where + " claims " + std::to_string(keyCount) +
                              " keys, more than a node holds");
        std::uint64_t keysStart = IndexNodeBytes;
        std::string previous;
        for (std::uint64_t i = 0; i < keyCount; ++i) {
            std::uint64_t entry = 0;
            const auto bytes = reader.bytes(LeafEntriesOffset + i * entryBytes, entryBytes);
            for (std::uint64_t b = bytes.size(); b-- > 0;) entry = entry << 8 | bytes[b];
            const std::uint64_t record = lowBits(entry, recordBits);
            const std::uint64_t duplicate = lowBits(entry >> recordBits, duplicateBits);
            const std::uint64_t trailing =
                lowBits(entry >> (recordBits + duplicateBits), trailingBits);
            if (duplicate + trailing > m_keyLength || duplicate > previous.size())
                throw EngineError(where + " holds a damaged key (entry " + std::to_string(i + 1) +
                                  ")");
            const std::uint64_t fresh = m_keyLength - duplicate - trailing;
            if (fresh > keysStart - entriesEnd)
                throw EngineError(where + " packs more key bytes than it has room for");
            keysStart -= fresh;
            const auto stored = reader.bytes(keysStart, fresh);
            std::string key = previous.substr(0, duplicate);
            key.append(stored.begin(), stored.end());
            key.append(trailing, ' ');
            previous = key;
            const std::size_t end = key.find_last_not_of(std::string_view(" \0", 2));
            if (entries.size() == MaxIndexTags)
                throw EngineError("the tag directory lists more than " +
                                  std::to_string(MaxIndexTags) + " tags");
            entries.push_back({key.substr(0, end == std::string::npos ? 0 : end + 1), record});
        }
    }

    IndexSource& m_source;
    std::uint16_t m_keyLength;
    std::set<std::uint64_t> m_visited;
};

// A header's key length, key and FOR expressions and flags; a fault when the expressions lie
// outside the pool or the key expression is empty.
std::optional<std::string> decodeHeader(const ByteReader& reader, IndexTagBytes& tag) {
    const std::uint8_t options = reader.u8(OptionsOffset);
    tag.unique = (options & UniqueOption) != 0;
    tag.candidate = (options & CandidateOption) != 0;
    tag.descending = reader.u16(DescendingOffset) != 0;
    tag.keyLength = reader.u16(KeyLengthOffset);
    const std::uint64_t keyPosition = reader.u16(KeyPositionOffset);
    const std::uint64_t expressionLength = reader.u16(KeyExpressionLengthOffset);
    const std::uint64_t forPosition = reader.u16(ForPositionOffset);
    const std::uint64_t forLength = reader.u16(ForLengthOffset);
    if (keyPosition + expressionLength > PoolSize || forPosition + forLength > PoolSize)
        return "an expression runs past the expression pool";
    tag.expression = storedText(reader, PoolOffset + keyPosition, expressionLength);
    tag.filter = storedText(reader, PoolOffset + forPosition, forLength);
    if (!reader.ok())
        return "the header is cut short";
    if (tag.expression.empty())
        return "the key expression is empty";
    return std::nullopt;
}

std::vector<DirectoryEntry> readDirectory(IndexSource& source, const ByteReader& header,
                                          IndexFileBytes& out) {
    std::vector<DirectoryEntry> entries;
    const std::uint16_t keyLength = header.u16(KeyLengthOffset);
    try {
        DirectoryWalk(source, keyLength).walk(header.u32(RootOffset), entries);
    } catch (const EngineError& error) {
        out.faults.push_back(error.fault());
    }
    // The directory is sorted by name; creation order is the order of the headers.
    std::ranges::stable_sort(entries, {}, &DirectoryEntry::offset);
    return entries;
}

}  // namespace

HeaderFault checkCompactHeader(std::span<const std::uint8_t> head) {
    const ByteReader reader(head);
    const std::uint32_t root = reader.u32(RootOffset);
    const std::uint16_t keyLength = reader.u16(KeyLengthOffset);
    const std::uint8_t options = reader.u8(OptionsOffset);
    if (!reader.ok())
        return "the file is shorter than its header";
    if ((options & CompactOption) == 0)
        return "the options byte " + hexText(options) + " lacks the compact flag";
    if (keyLength < 1 || keyLength > MaxKeyLength)
        return "the key length " + std::to_string(keyLength) + " is not between 1 and " +
               std::to_string(MaxKeyLength);
    if (root == 0 || root % IndexNodeBytes != 0)
        return "the root node offset " + hexText(root) + " is not on a node boundary";
    return std::nullopt;
}

void readCompactIndex(IndexSource& source, std::span<const std::uint8_t> head,
                      IndexFileBytes& out) {
    if (const HeaderFault fault = checkCompactHeader(head))
        throw EngineError(*fault);
    if (head.size() < IndexHeaderBytes)
        throw EngineError("the file is " + std::to_string(head.size()) +
                          " bytes long, shorter than its " + std::to_string(IndexHeaderBytes) +
                          "-byte header");
    const ByteReader header(head.first(IndexHeaderBytes));
    if ((header.u8(OptionsOffset) & CompoundOption) == 0) {
        out.type = IndexType::Idx;
        IndexTagBytes tag;
        if (const auto fault = decodeHeader(header, tag))
            throw EngineError(*fault);
        out.tags.push_back(std::move(tag));
        return;
    }
    out.type = IndexType::Cdx;
    std::set<std::uint64_t> seen;
    std::size_t number = 0;
    for (const DirectoryEntry& entry : readDirectory(source, header, out)) {
        ++number;
        const std::string which = tagPlace(number, entry.offset);
        if (const HeaderFault fault = tagHeaderFault(entry.offset, IndexHeaderBytes,
                                                     IndexHeaderBytes, source.size(), seen)) {
            out.faults.push_back(which + " " + *fault);
            continue;
        }
        const std::span<const std::uint8_t> bytes = source.read(entry.offset, IndexHeaderBytes);
        IndexTagBytes tag;
        tag.name = entry.name;
        if (const auto fault = decodeHeader(ByteReader(bytes), tag)) {
            out.faults.push_back(which + ": " + *fault);
            continue;
        }
        out.tags.push_back(std::move(tag));
    }
}
