#include "paradox/ParadoxMemo.h"

#include <algorithm>
#include <array>

#include "ByteReader.h"
#include "CheckSource.h"
#include "paradox/ParadoxPassword.h"
#include "ProblemList.h"
#include "TableCheck.h"

namespace {

// The file is made of 4 KiB blocks; a blob pointer's low byte is the slot in a block of small
// blobs (0xFF for a block of its own), the rest the block's offset.
constexpr std::uint64_t MemoBlockSize = 4096;
constexpr std::uint32_t SlotMask = 0xFF;
constexpr std::uint32_t WholeBlock = 0xFF;
// The tail of a blob field: offset, length (both 32 bits) and a modification number.
constexpr std::size_t PointerBytes = 10;
// Block types: 2 one blob, 3 small blobs in slots (header blocks are 0, free blocks 4).
constexpr std::uint8_t SingleBlob = 2;
constexpr std::uint8_t SmallBlobs = 3;
// A single blob: blocks it takes (16 bits at 1), its length (32 bits at 3), data from 9.
constexpr std::uint64_t SingleDataOffset = 9;
// Small blobs: 64 slots of 5 bytes from 12: offset / 16, length / 16 rounded up, modification
// number (16 bits), length mod 16 (16 for a whole multiple).
constexpr std::uint64_t SlotTableOffset = 12;
constexpr std::uint64_t SlotBytes = 5;
constexpr std::uint32_t Slots = 64;
constexpr std::uint64_t SlotDataStart = SlotTableOffset + Slots * SlotBytes;
// Read from the front of a block: the slot table, in whole 256-byte parts for the cipher.
constexpr std::size_t HeadBytes = 512;
// Blocks tracked for sharing: 8 MiB of masks, a memo file of 4 GiB.
constexpr std::uint64_t MaxTrackedBlocks = std::uint64_t{1} << 20;

}  // namespace

ParadoxMemo::ParadoxMemo(CheckSource* file, std::optional<std::uint32_t> checksum,
                         ProblemList& problems)
    : m_file(file), m_checksum(checksum), m_problems(problems) {
    if (m_file != nullptr)
        m_taken.resize(std::min(m_file->size() / MemoBlockSize + 1, MaxTrackedBlocks));
}

bool ParadoxMemo::claim(std::uint64_t block, std::uint64_t mask) {
    if (block >= m_taken.size())
        return true;
    if ((m_taken[block] & mask) != 0)
        return false;
    m_taken[block] |= mask;
    return true;
}

void ParadoxMemo::check(std::span<const std::uint8_t> field, std::uint64_t record,
                        std::string_view column) {
    if (field.size() < PointerBytes)
        return;
    const std::size_t leader = field.size() - PointerBytes;
    ByteReader pointer(field.subspan(leader));
    const std::uint32_t offset = pointer.u32(0);
    const std::uint64_t length = pointer.u32(4);
    // Nothing, or all of it in the leader: nothing to look for in the memo file.
    if (length == 0 || length <= leader)
        return;
    const auto shown = field.subspan(leader);
    auto report = [&](std::string_view code, std::string_view fault) {
        m_problems.add(code, record, column, shown, fault);
    };
    if (m_file == nullptr) {
        report(CheckCode::MemoMissing, "the record points into a memo file that is not there");
        return;
    }
    const std::uint64_t start = offset & ~SlotMask;
    const std::uint32_t slot = offset & SlotMask;
    if (start == 0) {
        report(CheckCode::MemoPointer, "the blob pointer names the memo file's header");
        return;
    }
    std::array<std::uint8_t, HeadBytes> head{};
    const std::size_t got = start < m_file->size() ? m_file->read(start, head) : 0;
    if (got < SingleDataOffset) {
        report(CheckCode::MemoOutside, "the blob pointer names a block past the end of the file");
        return;
    }
    if (m_checksum)
        paradoxDecipherMemoBlock(std::span(head).first(got - got % 256), *m_checksum);
    const ByteReader block{std::span<const std::uint8_t>(head).first(got)};
    const std::uint64_t blockNumber = start / MemoBlockSize;
    const std::uint64_t size = m_file->size();

    if (block.u8(0) == SingleBlob) {
        if (slot != WholeBlock) {
            report(CheckCode::MemoPointer, "the pointer names a slot in a block of one blob");
            return;
        }
        const std::uint64_t blocks = block.u16(1);
        if (block.u32(3) != length || SingleDataOffset + length > blocks * MemoBlockSize) {
            report(CheckCode::MemoBlock,
                   "the blob's block does not hold the length the record states");
            return;
        }
        if (SingleDataOffset + length > size - start) {
            report(CheckCode::MemoLength, "the blob runs past the end of the memo file");
            return;
        }
        const std::uint64_t taken = (SingleDataOffset + length + MemoBlockSize - 1) / MemoBlockSize;
        for (std::uint64_t i = 0; i < taken; ++i) {
            if (!claim(blockNumber + i, ~std::uint64_t{0})) {
                report(CheckCode::MemoShared, "the blob shares its block with another record's");
                return;
            }
        }
        return;
    }
    if (block.u8(0) == SmallBlobs) {
        if (slot >= Slots) {
            report(CheckCode::MemoPointer, "the pointer names a slot past the block's 64");
            return;
        }
        const std::uint64_t entry = SlotTableOffset + slot * SlotBytes;
        const std::uint64_t dataStart = std::uint64_t{block.u8(entry)} * 16;
        const std::uint64_t roundedLength = block.u8(entry + 1);
        const std::uint64_t lastPart = block.u8(entry + 4);
        if (!block.ok() || roundedLength == 0 || (roundedLength - 1) * 16 + lastPart != length) {
            report(CheckCode::MemoBlock, "the blob's slot does not hold the length the record "
                                         "states");
            return;
        }
        if (dataStart < SlotDataStart || dataStart + length > MemoBlockSize) {
            report(CheckCode::MemoBlock, "the blob's slot lies outside its block");
            return;
        }
        if (dataStart + length > size - start) {
            report(CheckCode::MemoLength, "the blob runs past the end of the memo file");
            return;
        }
        if (!claim(blockNumber, std::uint64_t{1} << slot))
            report(CheckCode::MemoShared, "the blob's slot is another record's too");
        return;
    }
    report(CheckCode::MemoBlock, block.u8(0) == 0 ? "the blob pointer names a header block"
                                                  : "the blob pointer names a free or unknown "
                                                    "block");
}
