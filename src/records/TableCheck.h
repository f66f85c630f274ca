// The deep check: reads every record of a table and every memo it points to, and says what is
// damaged and where. Never writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "TableFacts.h"

class CheckSource;
struct TableFolder;

struct CheckExample {
    std::uint64_t record = 0;  // 1-based; 0 where the problem is not in one record
    std::string column;        // the column's name as the report shows it; empty if none
    std::string bytes;         // the raw bytes, readable: printable ASCII, else \xNN
    std::string fault;         // plain words, lower case
};

struct CheckProblem {
    std::string code;  // one of CheckCode
    std::uint64_t count = 0;
    std::vector<CheckExample> examples;  // the first few
};

struct CheckResult {
    std::uint64_t recordsRead = 0, recordsStated = 0, deleted = 0;
    std::vector<CheckProblem> problems;
    bool sound() const { return problems.empty(); }
};

// Progress: bytes of the table done and in all; called now and then from the checking thread.
struct CheckControl {
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    const std::atomic<bool>* cancel = nullptr;  // set from another thread: stop soon
    std::optional<std::string> password;        // Paradox encrypted tables
    // The table's folder held open, as a run has read it: the table and its memo file are
    // opened by name in it, however deep it lies. None: opened by their paths.
    const TableFolder* folder = nullptr;
};

// Thrown when CheckControl::cancel was set.
class CheckCancelled : public std::runtime_error {
public:
    CheckCancelled() : std::runtime_error("the check was cancelled") {}
};

// Stable problem codes.
namespace CheckCode {
inline constexpr std::string_view RecordCount = "record-count";
inline constexpr std::string_view PartialRecord = "partial-record";
inline constexpr std::string_view EndMarkMissing = "end-mark-missing";
inline constexpr std::string_view BytesAfterEnd = "bytes-after-end";
inline constexpr std::string_view DeletionFlag = "deletion-flag";
inline constexpr std::string_view BadNumber = "bad-number";
inline constexpr std::string_view BadDate = "bad-date";
inline constexpr std::string_view BadTime = "bad-time";
inline constexpr std::string_view BadTimestamp = "bad-timestamp";
inline constexpr std::string_view BadLogical = "bad-logical";
inline constexpr std::string_view NullFlags = "null-flags";
inline constexpr std::string_view VarcharLength = "varchar-length";
inline constexpr std::string_view MemoMissing = "memo-missing";
inline constexpr std::string_view MemoHeader = "memo-header";
inline constexpr std::string_view MemoPointer = "memo-pointer";
inline constexpr std::string_view MemoOutside = "memo-outside";
inline constexpr std::string_view MemoBlock = "memo-block";
inline constexpr std::string_view MemoLength = "memo-length";
inline constexpr std::string_view MemoShared = "memo-shared";
inline constexpr std::string_view BlockOutside = "block-outside";
inline constexpr std::string_view BlockRevisited = "block-revisited";
inline constexpr std::string_view BlockLink = "block-link";
inline constexpr std::string_view BlockRecords = "block-records";
inline constexpr std::string_view BlockCount = "block-count";
inline constexpr std::string_view BlockUnreached = "block-unreached";
inline constexpr std::string_view PartialBlock = "partial-block";
// Companion files out of step with the table.
inline constexpr std::string_view ValStale = "val-stale";
inline constexpr std::string_view IndexStale = "index-stale";
}  // namespace CheckCode

// Reads every record and memo of an opened table (facts from TTable::Facts()); never
// writes. Throws EngineError when the table cannot be read at all, CheckCancelled when
// cancel was set.
CheckResult checkTable(const TableFacts& facts, const CheckControl& control);

// The memo file of an opened table, or nothing when it is missing; withMemo: the facts with
// the memo file found (a FoxPro table may keep a dBASE memo file, and the other way round).
// Throws EngineError only from what it calls to find it.
std::unique_ptr<CheckSource> openMemoSource(const TableFacts& facts, const CheckControl& control,
                                            TableFacts& withMemo);

// The same over bytes already at hand: the table, and its memo file (nothing when it is
// missing). For tests and fuzzing; checkTable opens the files and calls it.
CheckResult checkTableSources(const TableFacts& facts, CheckSource& table, CheckSource* memo,
                              const CheckControl& control);
