#include "xbase/XbaseMemo.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "ByteReader.h"
#include "CheckSource.h"
#include "ProblemList.h"
#include "TableCheck.h"

namespace {

// Every style's header takes the first 512 bytes.
constexpr std::uint64_t HeaderBytes = 512;
// dBASE III blocks are always 512 bytes; dBASE IV states its size at 20 (0 there means 512).
constexpr std::uint64_t DBase3BlockSize = 512;
constexpr std::uint64_t DBase4BlockSizeOffset = 20;
// FoxPro: the block size, high byte first, at 6.
constexpr std::uint64_t FoxBlockSizeOffset = 6;
// A block's own header: dBASE IV FF FF 08 00 then the length with these 8 bytes; FoxPro the
// type (0 picture, 1 text, 2 object) then the length of what follows, high bytes first.
constexpr std::uint64_t BlockHeaderBytes = 8;
constexpr std::array<std::uint8_t, 4> DBase4BlockMark = {0xFF, 0xFF, 0x08, 0x00};
constexpr std::uint32_t LastFoxBlockType = 2;
// Blocks tracked as bits for sharing: 4 MiB of them, 16 GiB of a memo file in 512-byte blocks;
// memos further on are tracked as ranges.
constexpr std::uint64_t MaxTrackedBlocks = std::uint64_t{1} << 25;
// A dBASE III memo is looked through for its end mark this much at a time.
constexpr std::size_t ScanBytes = std::size_t{64} * 1024;
// A dBASE III memo is looked through this far at most: far beyond the text a memo holds, and a
// bound on the work that one pointer into a huge memo file can cause.
constexpr std::uint64_t MiB = std::uint64_t{1024} * 1024;
constexpr std::uint64_t MaxDBase3MemoBytes = 16 * MiB;
constexpr std::uint8_t EndMark = 0x1A;

}  // namespace

XbaseMemo::XbaseMemo(CheckSource& file, MemoStyle style, ProblemList& problems,
                     const std::atomic<bool>* cancel)
    : m_file(file), m_style(style), m_problems(problems), m_cancel(cancel) {
    std::array<std::uint8_t, HeaderBytes> header{};
    const std::size_t got = m_file.read(0, header);
    if (got < HeaderBytes) {
        m_problems.addMany(CheckCode::MemoHeader, 1,
                           "the memo file is " + std::to_string(got) +
                               " bytes long, shorter than its 512-byte header");
        return;
    }
    ByteReader reader(header);
    std::uint64_t blockSize = DBase3BlockSize;
    if (style == MemoStyle::DBase4) {
        blockSize = reader.u16(DBase4BlockSizeOffset);
        if (blockSize == 0)
            blockSize = DBase3BlockSize;
    } else if (style == MemoStyle::FoxPro) {
        blockSize = static_cast<std::uint64_t>(reader.u8(FoxBlockSizeOffset)) << 8 |
                    reader.u8(FoxBlockSizeOffset + 1);
        if (blockSize == 0) {
            m_problems.addMany(CheckCode::MemoHeader, 1,
                               "the memo file states a block size of 0");
            return;
        }
    }
    m_blockSize = blockSize;
    m_firstBlock = (HeaderBytes + blockSize - 1) / blockSize;
    m_used = BlockBitmap((m_file.size() + blockSize - 1) / blockSize, MaxTrackedBlocks);
}

void XbaseMemo::check(std::uint64_t block, std::uint64_t record, std::string_view column,
                      std::span<const std::uint8_t> pointer) {
    const std::uint64_t size = m_file.size();
    if (block < m_firstBlock) {
        m_problems.add(CheckCode::MemoPointer, record, column, pointer,
                       "the memo pointer names a block of the memo file's header");
        return;
    }
    if (block >= size / m_blockSize + (size % m_blockSize != 0 ? 1 : 0)) {
        m_problems.add(CheckCode::MemoOutside, record, column, pointer,
                       "the memo pointer names a block past the end of the memo file");
        return;
    }
    const std::uint64_t start = block * m_blockSize;
    std::uint64_t end = 0;
    if (m_style == MemoStyle::DBase3) {
        bool shared = m_used.claimed(block);
        if (!shared)
            end = endOfText(start, shared);
        if (shared) {
            m_problems.add(CheckCode::MemoShared, record, column, pointer,
                           "the memo runs into a block another record's memo took");
            return;
        }
        if (end == 0) {
            m_problems.add(CheckCode::MemoLength, record, column, pointer,
                           "the memo has no end mark before the end of the memo file");
            return;
        }
        if (end == Unended) {
            // Claimed as far as it was read, so that no other memo reads that far again.
            m_used.claim(block, MaxDBase3MemoBytes / m_blockSize);
            m_problems.add(CheckCode::MemoLength, record, column, pointer,
                           "the memo has no end mark within its first " +
                               std::to_string(MaxDBase3MemoBytes / MiB) + " MiB");
            return;
        }
    } else {
        std::array<std::uint8_t, BlockHeaderBytes> head{};
        if (m_file.read(start, head) < head.size()) {
            m_problems.add(CheckCode::MemoLength, record, column, pointer,
                           "the memo block's header runs past the end of the memo file");
            return;
        }
        ByteReader reader(head);
        std::uint64_t length = 0;
        if (m_style == MemoStyle::DBase4) {
            if (!std::equal(DBase4BlockMark.begin(), DBase4BlockMark.end(), head.begin())) {
                m_problems.add(CheckCode::MemoBlock, record, column, head,
                               "the memo block does not start with FF FF 08 00");
                return;
            }
            length = reader.u32(4);
            if (length < BlockHeaderBytes) {
                m_problems.add(CheckCode::MemoBlock, record, column, head,
                               "the memo block's length is shorter than its own header");
                return;
            }
        } else {
            if (reader.u32be(0) > LastFoxBlockType) {
                m_problems.add(CheckCode::MemoBlock, record, column, head,
                               "the memo block's type is not 0, 1 or 2");
                return;
            }
            length = BlockHeaderBytes + reader.u32be(4);
        }
        if (length > size - start) {
            m_problems.add(CheckCode::MemoLength, record, column, head,
                           "the memo's length runs past the end of the memo file");
            return;
        }
        end = start + length;
    }
    const std::uint64_t blocks = std::max<std::uint64_t>(1, (end - start + m_blockSize - 1) /
                                                                m_blockSize);
    if (!m_used.claim(block, blocks))
        m_problems.add(CheckCode::MemoShared, record, column, pointer,
                       "the memo shares a block with another record's memo");
}

std::uint64_t XbaseMemo::endOfText(std::uint64_t start, bool& shared) {
    m_scan.resize(ScanBytes);
    std::uint64_t at = start;
    while (at < m_file.size() && at < m_noMarkFrom) {
        if (at - start >= MaxDBase3MemoBytes)
            return Unended;
        if (m_cancel != nullptr && m_cancel->load(std::memory_order_relaxed))
            throw CheckCancelled();
        const std::uint64_t block = at / m_blockSize;
        if (at != start && at % m_blockSize == 0 && m_used.claimed(block)) {
            shared = true;
            return 0;
        }
        // Up to the next block boundary, so that each block is looked at for a claim.
        const std::uint64_t limit = std::min<std::uint64_t>(
            {ScanBytes, (block + 1) * m_blockSize - at, m_file.size() - at});
        const std::size_t got = m_file.read(at, std::span(m_scan).first(limit));
        if (got == 0)
            break;
        const std::span<const std::uint8_t> scanned = std::span(m_scan).first(got);
        const auto found = std::ranges::find(scanned, EndMark);
        if (found != scanned.end())
            return at + static_cast<std::uint64_t>(found - scanned.begin()) + 1;
        at += got;
    }
    // A memo that starts here or further on has no end mark either (and takes no block there).
    m_noMarkFrom = std::min(m_noMarkFrom, start);
    return 0;
}
