// Writes xBase index files byte by byte (.cdx, compact and older .idx, .mdx, .ntx, .ndx,
// .nsx), for the tests and the benchmarks: headers and tag directories as their writers lay
// them out, with empty key pages (nothing reads them).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct IndexTagShape {
    std::string name;  // bytes as stored; padded or cut to the layout's room
    std::string expression;
    std::string filter;  // none when empty
    bool unique = false;
    bool descending = false;
    bool candidate = false;  // .cdx option 0x04
};

// A compound .cdx and where its parts lie, for tests that damage one of them.
struct BuiltCdx {
    std::vector<std::uint8_t> bytes;
    std::uint32_t directoryRoot = 0;
    std::vector<std::uint32_t> leaves;      // directory leaves, left to right
    std::vector<std::uint32_t> tagHeaders;  // in creation order
};

namespace xbase_index_builder {

// Grows bytes with zeros to at least size.
inline void ensureSize(std::vector<std::uint8_t>& bytes, std::size_t size) {
    if (bytes.size() < size)
        bytes.resize(size);
}

inline void put8(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint8_t value) {
    ensureSize(bytes, offset + 1);
    bytes[offset] = value;
}

inline void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    put8(bytes, offset, static_cast<std::uint8_t>(value));
    put8(bytes, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

inline void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    put16(bytes, offset, static_cast<std::uint16_t>(value));
    put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void put32BigEndian(std::vector<std::uint8_t>& bytes, std::size_t offset,
                           std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        put8(bytes, offset + i, static_cast<std::uint8_t>(value >> (24 - 8 * i)));
}

inline void putText(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        put8(bytes, offset + i, static_cast<std::uint8_t>(text[i]));
}

// A compact header (the directory's or a tag's) at offset: expression pool "key\0for\0".
inline void putCompactHeader(std::vector<std::uint8_t>& bytes, std::size_t offset,
                             std::uint32_t root, std::uint16_t keyLength, std::uint8_t options,
                             const IndexTagShape& tag) {
    put32(bytes, offset, root);
    put32(bytes, offset + 4, 0xFFFFFFFF);
    put16(bytes, offset + 0x0C, keyLength);
    put8(bytes, offset + 0x0E, options);
    put8(bytes, offset + 0x0F, 1);
    put16(bytes, offset + 0x1F6, tag.descending ? 1 : 0);
    const auto keyLengthStored = static_cast<std::uint16_t>(tag.expression.size() + 1);
    put16(bytes, offset + 0x1F8, keyLengthStored);
    put16(bytes, offset + 0x1FA, static_cast<std::uint16_t>(tag.filter.size() + 1));
    put16(bytes, offset + 0x1FC, 0);
    put16(bytes, offset + 0x1FE, keyLengthStored);
    putText(bytes, offset + 0x200, tag.expression);
    putText(bytes, offset + 0x200 + keyLengthStored, tag.filter);
    put8(bytes, offset + 0x3FF, 0);
}

inline std::uint8_t compactOptions(const IndexTagShape& tag) {
    return static_cast<std::uint8_t>(0x20 | (tag.unique ? 0x01 : 0) | (tag.candidate ? 0x04 : 0) |
                                     (tag.filter.empty() ? 0 : 0x08));
}

}  // namespace xbase_index_builder

// Tags in creation order; the directory's leaves hold namesPerLeaf names each, under an
// interior root when there is more than one leaf. Leaf entries take 4 bytes (24 bits of
// offset, 4 of duplicate and 4 of trailing count), the keys share leading bytes and drop
// trailing blanks as FoxPro packs them.
inline BuiltCdx buildCdx(const std::vector<IndexTagShape>& tags, std::size_t namesPerLeaf = 30) {
    using namespace xbase_index_builder;
    constexpr std::uint16_t NameLength = 10;
    BuiltCdx cdx;
    std::vector<std::pair<std::string, std::uint32_t>> names;
    const std::size_t leafCount =
        std::max<std::size_t>(1, (tags.size() + namesPerLeaf - 1) / namesPerLeaf);
    const std::uint32_t firstTag =
        static_cast<std::uint32_t>(1024 + 512 * (leafCount + (leafCount > 1)));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // Each tag: its header, then an empty root node.
        const auto header = static_cast<std::uint32_t>(firstTag + i * 1536);
        cdx.tagHeaders.push_back(header);
        std::string name = tags[i].name.substr(0, NameLength);
        name.resize(NameLength, ' ');
        names.emplace_back(name, header);
        putCompactHeader(cdx.bytes, header, header + 1024, 10, compactOptions(tags[i]) | 0x40,
                         tags[i]);
        put16(cdx.bytes, header + 1024, 3);
        put32(cdx.bytes, header + 1024 + 4, 0xFFFFFFFF);
        put32(cdx.bytes, header + 1024 + 8, 0xFFFFFFFF);
        put8(cdx.bytes, header + 1535, 0);
    }
    std::ranges::sort(names);
    const bool interior = leafCount > 1;
    cdx.directoryRoot = interior ? static_cast<std::uint32_t>(1024 + 512 * leafCount) : 1024;
    putCompactHeader(cdx.bytes, 0, cdx.directoryRoot, NameLength, 0xE0, IndexTagShape{});
    for (std::size_t leaf = 0; leaf < leafCount; ++leaf) {
        const auto node = static_cast<std::uint32_t>(1024 + 512 * leaf);
        cdx.leaves.push_back(node);
        const std::size_t first = leaf * namesPerLeaf;
        const std::size_t count =
            std::min(namesPerLeaf, names.size() - std::min(first, names.size()));
        put16(cdx.bytes, node, interior ? 2 : 3);
        put16(cdx.bytes, node + 2, static_cast<std::uint16_t>(count));
        put32(cdx.bytes, node + 4, leaf == 0 ? 0xFFFFFFFF : node - 512);
        put32(cdx.bytes, node + 8, leaf + 1 == leafCount ? 0xFFFFFFFF : node + 512);
        put32(cdx.bytes, node + 0x0E, 0x00FFFFFF);
        put8(cdx.bytes, node + 0x12, 0x0F);
        put8(cdx.bytes, node + 0x13, 0x0F);
        put8(cdx.bytes, node + 0x14, 24);
        put8(cdx.bytes, node + 0x15, 4);
        put8(cdx.bytes, node + 0x16, 4);
        put8(cdx.bytes, node + 0x17, 4);
        std::size_t keyEnd = node + 512;
        std::string previous;
        for (std::size_t i = 0; i < count; ++i) {
            const auto& [name, header] = names[first + i];
            std::size_t duplicate = 0;
            while (duplicate < previous.size() && duplicate < 15 &&
                   name[duplicate] == previous[duplicate] && name[duplicate] != ' ')
                ++duplicate;
            const std::size_t kept = name.find_last_not_of(' ') + 1;
            const std::size_t trailing = NameLength - std::max(kept, duplicate);
            const std::size_t fresh = NameLength - duplicate - trailing;
            keyEnd -= fresh;
            putText(cdx.bytes, keyEnd, name.substr(duplicate, fresh));
            put32(cdx.bytes, node + 0x18 + 4 * i,
                  header | static_cast<std::uint32_t>(duplicate) << 24 |
                      static_cast<std::uint32_t>(trailing) << 28);
            previous = name;
        }
        put16(cdx.bytes, node + 0x0C,
              static_cast<std::uint16_t>(keyEnd - (node + 0x18 + 4 * count)));
        ensureSize(cdx.bytes, node + 512);
    }
    if (interior) {
        const std::uint32_t node = cdx.directoryRoot;
        put16(cdx.bytes, node, 1);
        put16(cdx.bytes, node + 2, static_cast<std::uint16_t>(leafCount));
        put32(cdx.bytes, node + 4, 0xFFFFFFFF);
        put32(cdx.bytes, node + 8, 0xFFFFFFFF);
        for (std::size_t leaf = 0; leaf < leafCount; ++leaf) {
            const std::size_t last = std::min(names.size(), (leaf + 1) * namesPerLeaf) - 1;
            const std::size_t entry = node + 0x0C + leaf * (NameLength + 8);
            putText(cdx.bytes, entry, names[last].first);
            put32BigEndian(cdx.bytes, entry + NameLength, names[last].second);
            put32BigEndian(cdx.bytes, entry + NameLength + 4, cdx.leaves[leaf]);
        }
        ensureSize(cdx.bytes, node + 512);
    }
    return cdx;
}

// A single compact index (.idx, or a .cdx holding one index): header and an empty root node.
inline std::vector<std::uint8_t> buildCompactIdx(const IndexTagShape& tag) {
    using namespace xbase_index_builder;
    std::vector<std::uint8_t> bytes;
    putCompactHeader(bytes, 0, 1024, 10, compactOptions(tag), tag);
    put16(bytes, 1024, 3);
    put32(bytes, 1024 + 4, 0xFFFFFFFF);
    put32(bytes, 1024 + 8, 0xFFFFFFFF);
    put8(bytes, 1535, 0);
    return bytes;
}

// A FoxBASE/FoxPro non-compact .idx: a 512-byte header and an empty root node.
inline std::vector<std::uint8_t> buildIdx(const IndexTagShape& tag) {
    using namespace xbase_index_builder;
    std::vector<std::uint8_t> bytes;
    put32(bytes, 0, 512);
    put32(bytes, 4, 0xFFFFFFFF);
    put32(bytes, 8, 1024);
    put16(bytes, 12, 10);
    put8(bytes, 14,
         static_cast<std::uint8_t>((tag.unique ? 0x01 : 0) | (tag.filter.empty() ? 0 : 0x08)));
    putText(bytes, 16, tag.expression);
    putText(bytes, 236, tag.filter);
    put8(bytes, 1023, 0);
    return bytes;
}

// A dBASE IV production index: tag table, then a 1024-byte block per tag header.
inline std::vector<std::uint8_t> buildMdx(const std::string& tableName,
                                          const std::vector<IndexTagShape>& tags) {
    using namespace xbase_index_builder;
    std::vector<std::uint8_t> bytes;
    put8(bytes, 0, 2);
    putText(bytes, 4, tableName.substr(0, 15));
    put16(bytes, 20, 2);
    put16(bytes, 22, 1024);
    put8(bytes, 24, 1);
    put8(bytes, 25, 48);
    put8(bytes, 26, 32);
    put16(bytes, 28, static_cast<std::uint16_t>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::size_t page = 4 + 2 * i;
        const std::size_t entry = 544 + 32 * i;
        put32(bytes, entry, static_cast<std::uint32_t>(page));
        putText(bytes, entry + 4, tags[i].name.substr(0, 10));
        put8(bytes, entry + 15, 0x10);
        put8(bytes, entry + 20, 'C');
        const std::size_t header = page * 512;
        put32(bytes, header, static_cast<std::uint32_t>(page + 2));
        put8(bytes, header + 8,
             static_cast<std::uint8_t>(0x10 | (tags[i].descending ? 0x08 : 0) |
                                       (tags[i].unique ? 0x40 : 0)));
        put8(bytes, header + 9, 'C');
        put16(bytes, header + 12, 10);
        put8(bytes, header + 23, tags[i].unique ? 1 : 0);
        putText(bytes, header + 24, tags[i].expression);
        put8(bytes, header + 245, tags[i].filter.empty() ? 0 : 1);
        putText(bytes, header + 762, tags[i].filter);
        put8(bytes, header + 1023, 0);
    }
    ensureSize(bytes, 2048);
    return bytes;
}

// A Clipper 5 .ntx header (1024 bytes); the tag name stored when given.
inline std::vector<std::uint8_t> buildNtx(const IndexTagShape& tag) {
    using namespace xbase_index_builder;
    std::vector<std::uint8_t> bytes;
    put16(bytes, 0, 0x06);
    put16(bytes, 2, 1);
    put32(bytes, 4, 1024);
    put16(bytes, 12, 18);
    put16(bytes, 14, 10);
    put16(bytes, 18, 50);
    put16(bytes, 20, 25);
    putText(bytes, 22, tag.expression);
    put8(bytes, 278, tag.unique ? 1 : 0);
    put8(bytes, 280, tag.descending ? 1 : 0);
    putText(bytes, 282, tag.filter);
    putText(bytes, 538, tag.name.substr(0, 10));
    put8(bytes, 1023, 0);
    return bytes;
}

// A dBASE III .ndx header (512 bytes).
inline std::vector<std::uint8_t> buildNdx(const IndexTagShape& tag) {
    using namespace xbase_index_builder;
    std::vector<std::uint8_t> bytes;
    put32(bytes, 0, 1);
    put32(bytes, 4, 2);
    put16(bytes, 12, 10);
    put16(bytes, 14, 25);
    put16(bytes, 16, 0);
    put16(bytes, 18, 20);
    put8(bytes, 23, tag.unique ? 1 : 0);
    putText(bytes, 24, tag.expression);
    put8(bytes, 511, 0);
    return bytes;
}

// An .nsx: the root header with its tag list, then a 1024-byte header per tag.
inline std::vector<std::uint8_t> buildNsx(const std::vector<IndexTagShape>& tags) {
    using namespace xbase_index_builder;
    std::vector<std::uint8_t> bytes;
    put8(bytes, 0, 'i');
    put16(bytes, 2, static_cast<std::uint16_t>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const auto header = static_cast<std::uint32_t>(1024 * (i + 1));
        putText(bytes, 14 + 16 * i, tags[i].name.substr(0, 11));
        put32(bytes, 14 + 16 * i + 12, header);
        put8(bytes, header, 'i');
        put16(bytes, header + 8, 10);
        put16(bytes, header + 10, tags[i].unique ? 1 : 0);
        put16(bytes, header + 12, tags[i].descending ? 1 : 0);
        putText(bytes, header + 14, tags[i].expression);
        putText(bytes, header + 270, tags[i].filter);
        put8(bytes, header + 1023, 0);
    }
    ensureSize(bytes, 1024);
    return bytes;
}
