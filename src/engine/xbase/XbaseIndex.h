// What the xBase index readers share: the bytes they read from, under a budget, and what one
// index file holds before its names are decoded in the table's code page.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ByteReader.h"
#include "TableFacts.h"

// Bounds of what a reader walks: more than any real file holds, few enough that a hostile file
// costs little.
constexpr std::size_t MaxIndexTags = 256;         // dBASE stops at 47 tags, the .nsx layout at 50
constexpr std::size_t MaxDirectoryNodes = 64;     // a .cdx directory node holds 30 and more names
constexpr std::uint64_t IndexNodeBytes = 512;     // a compact node; also the dBASE page unit
constexpr std::uint64_t IndexHeaderBytes = 1024;  // .cdx, .nsx, .ntx headers and tag headers
// The first read of every index file: its header, and for most files the tag directory and
// the first tag headers with it.
constexpr std::size_t IndexFirstReadBytes = 16384;
// Every byte a reader may need: the first read, a full directory, a header per tag.
constexpr std::uint64_t MaxIndexReadBytes =
    IndexFirstReadBytes + MaxDirectoryNodes * IndexNodeBytes + MaxIndexTags * IndexHeaderBytes;

// The bytes of one index file. A read past the end comes back short (empty past the end); a
// read that would pass the budget throws EngineError. The bytes a read gives stay valid until
// the next read (those of first() as long as the source), so that nothing is copied twice.
class IndexSource {
public:
    virtual ~IndexSource() = default;
    virtual std::uint64_t size() const = 0;
    // The file's first IndexFirstReadBytes (all of a shorter file), read once; valid as long as
    // the source is.
    virtual std::span<const std::uint8_t> first() = 0;
    virtual std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t count) = 0;
};

// An index file in memory (tests, fuzzing), under the same budget as a file on disk.
class MemoryIndexSource final : public IndexSource {
public:
    explicit MemoryIndexSource(std::span<const std::uint8_t> bytes,
                               std::uint64_t budget = MaxIndexReadBytes)
        : m_bytes(bytes), m_budget(budget) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    std::span<const std::uint8_t> first() override;
    std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t count) override;

private:
    // Counts count bytes from offset against the budget; the count cut at the end of the file.
    std::uint64_t spend(std::uint64_t offset, std::uint64_t count);

    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_budget;
    std::uint64_t m_bytesRead = 0;
    bool m_firstRead = false;
};

// One tag, or the one index of a single-index file, as stored.
struct IndexTagBytes {
    std::optional<std::string> name;  // blanks and NULs after it cut; nothing when not stored
    std::string expression;           // trailing blanks cut
    std::string filter;               // empty when there is none
    bool unique = false;
    bool candidate = false;
    bool descending = false;
    std::uint16_t keyLength = 0;  // bytes of each key; 0 where the layout does not say
};

// What one index file holds. A reader appends the tags it can read and notes each fault it
// reads past; a fault that stops it is thrown as EngineError, and the tags read so far stay.
struct IndexFileBytes {
    IndexType type = IndexType::Cdx;
    std::vector<IndexTagBytes> tags;
    std::optional<std::string> tableName;  // .mdx: the table it was made for, as stored
    std::vector<std::string> faults;       // plain words, lower case, no file name
};

// What is wrong with a header for a layout, in plain words; nothing when it fits.
using HeaderFault = std::optional<std::string>;

// The text stored at [offset, offset + count): up to the first NUL, trailing blanks cut.
std::string storedText(const ByteReader& reader, std::uint64_t offset, std::uint64_t count);

// Throws EngineError(fault) unless the reader is still ok: the end of a run of reads.
void requireOk(const ByteReader& reader, const std::string& fault);

// Where a tag keeps its header, for faults: "tag 2 (header at 0x800)". number counts from 1.
std::string tagPlace(std::size_t number, std::uint64_t offset);

// What is wrong with where a tag's header lies: before firstOffset (inside the file's own
// header), past the end of the file, or where an earlier tag's lies (offsets in seen, which
// gets this one); nothing when its headerBytes can be read.
HeaderFault tagHeaderFault(std::uint64_t offset, std::uint64_t headerBytes,
                           std::uint64_t firstOffset, std::uint64_t fileSize,
                           std::set<std::uint64_t>& seen);

// "0x1a00": offsets and flag bytes in faults.
std::string hexText(std::uint64_t offset);
