// Reads every record of a table and hands it on as typed values, batch by batch, in record
// order. A value that cannot be given exactly becomes Null and is reported; a row is never
// dropped. Never writes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RowValues.h"
#include "TableCheck.h"
#include "TableFacts.h"

class CheckSource;

// The value columns of a table: one per column the report lists (system columns such as
// _NullFlags left out), in order. Their kinds agree with the SQL type each column gets
// (sqlColumnType): text or bytes as it says, precision and scale of decimals as its numeric
// type has them, both 0 where that type has none.
std::vector<ValueColumn> valueColumns(const TableFacts& facts);

struct RowReadOptions {
    CheckControl control;         // password, cancel, progress, the folder held open
    bool includeDeleted = false;  // deleted records given too (flagged in the batch), not skipped
    // Throw RowValueLost at the first value that is lost, before its batch is handed on.
    // Damage to the table as a whole (a record count that does not add up) is reported only.
    bool strict = false;
};

// Codes for lost values that the check has no word for.
namespace RowCode {
inline constexpr std::string_view NulInText = "nul-in-text";     // text holding NUL bytes
inline constexpr std::string_view BadText = "bad-text";          // not in the code page
inline constexpr std::string_view NumberRange = "number-range";  // not exact in its column
// A memo or blob over 256 MiB, or a value over the target database's length limit.
inline constexpr std::string_view ValueTooLong = "value-too-long";
}  // namespace RowCode

struct RowReadResult {
    std::uint64_t rows = 0;     // rows handed to the sink (deleted ones included if asked)
    std::uint64_t deleted = 0;  // deleted records skipped (or, with includeDeleted, given)
    // Values written as Null and why, and damage to the table itself, in the --check
    // vocabulary (CheckCode, RowCode), per code with a count and the first few examples.
    std::vector<CheckProblem> lost;
};

// Thrown with strict at the first lost value; the example says where.
class RowValueLost : public std::runtime_error {
public:
    RowValueLost(std::string lostCode, CheckExample where)
        : std::runtime_error("a value cannot be written exactly: " + lostCode),
          code(std::move(lostCode)),
          example(std::move(where)) {}
    std::string code;
    CheckExample example;
};

// Reads an opened table (facts from TTable::Facts()) and its memo file. Throws EngineError
// when the table cannot be read at all, CheckCancelled when cancel was set, RowValueLost with
// strict. The sink is called from the calling thread.
RowReadResult readRows(const TableFacts& facts, const RowReadOptions& options, RowSink& sink);

// The same over bytes already at hand: the table, and its memo file (nothing when missing).
// For tests and fuzzing.
RowReadResult readRowSources(const TableFacts& facts, CheckSource& table, CheckSource* memo,
                             const RowReadOptions& options, RowSink& sink);
