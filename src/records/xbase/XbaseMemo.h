// An xBase memo file (.dbt of dBASE III, .dbt of dBASE IV and later, .fpt of FoxPro): checks
// that each pointer names a well-formed block that lies inside the file and that no two memos
// share a block.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "BlockBitmap.h"

class CheckSource;
class ProblemList;

enum class MemoStyle { DBase3, DBase4, FoxPro };

class XbaseMemo {
public:
    // Reads the memo file's header; a header it cannot use is a problem, and then usable()
    // is false. A long look for a dBASE III memo's end throws CheckCancelled once cancel is set.
    XbaseMemo(CheckSource& file, MemoStyle style, ProblemList& problems,
              const std::atomic<bool>* cancel = nullptr);

    bool usable() const { return m_blockSize != 0; }
    // block: the pointer's block number, not 0; pointer: its bytes in the record.
    void check(std::uint64_t block, std::uint64_t record, std::string_view column,
               std::span<const std::uint8_t> pointer);

private:
    // Where a dBASE III memo ends: just past its first end mark, or 0 when it has none before
    // the end of the file or a block another memo took, or Unended when none lies within the
    // bytes a memo is looked through.
    std::uint64_t endOfText(std::uint64_t start, bool& shared);
    static constexpr std::uint64_t Unended = std::numeric_limits<std::uint64_t>::max();

    CheckSource& m_file;
    MemoStyle m_style;
    ProblemList& m_problems;
    std::uint64_t m_blockSize = 0;
    std::uint64_t m_firstBlock = 0;  // the first block past the file's header
    BlockBitmap m_used{0, 0};
    std::vector<std::uint8_t> m_scan;  // for dBASE III memos, which state no length
    // No end mark lies from here to the end of the file: a look that gets here stops, so that
    // many memos that run to the end cost one look, not one each.
    std::uint64_t m_noMarkFrom = std::numeric_limits<std::uint64_t>::max();
    const std::atomic<bool>* m_cancel;
};
