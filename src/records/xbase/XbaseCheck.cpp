#include "xbase/XbaseCheck.h"

#include <algorithm>
#include <optional>
#include <string>

#include "AsciiCase.h"
#include "CheckSource.h"
#include "EngineError.h"
#include "PathParts.h"
#include "ProblemList.h"
#include "ValueChecks.h"
#include "WindowReader.h"
#include "xbase/XbaseMemo.h"

namespace {

constexpr std::uint8_t LiveFlag = ' ';
constexpr std::uint8_t DeletedFlag = '*';
constexpr std::uint8_t EndMark = 0x1A;
constexpr std::size_t DateWidth = 8;  // YYYYMMDD

enum class ValueKind { Number, Date, Logical, DateTime, Timestamp, Memo, Varchar, Other };

// Where a column lies in the record and how its values are checked.
struct XbaseColumnCheck {
    std::size_t offset = 0;  // in the record, past the deletion flag
    std::size_t width = 0;
    ValueKind kind = ValueKind::Other;
    const ColumnFacts* facts = nullptr;
    bool binaryPointer = false;
    int nullBit = -1;    // Visual FoxPro: the column's bit in _NullFlags
    int lengthBit = -1;  // varchar/varbinary: set when the value is shorter than the column
};

// Bit (from the low bit of the first byte on) of _NullFlags; a column with no bit (-1), or one
// past the flags, is never set.
bool flagSet(Bytes flags, int bit) {
    if (bit < 0)
        return false;
    const auto byte = static_cast<std::size_t>(bit) / 8;
    return byte < flags.size() && (flags[byte] >> (bit % 8) & 1) != 0;
}

ValueKind kindOf(const ColumnFacts& column) {
    if (isMemoKind(column.kind))
        return ValueKind::Memo;
    switch (column.nativeType) {
        case 'N':
        case 'F':
            return ValueKind::Number;
        case 'D':
            return ValueKind::Date;
        case 'L':
            return ValueKind::Logical;
        case 'T':
            return column.kind == ftDateTime ? ValueKind::DateTime : ValueKind::Other;
        case '@':
            return column.kind == ftDateTime ? ValueKind::Timestamp : ValueKind::Other;
        case 'V':
        case 'Q':
            return ValueKind::Varchar;
        default:
            return ValueKind::Other;
    }
}

// The bytes each column takes: a character column's stated size where the header reader found
// its width in the decimal byte too.
std::size_t widthOf(const ColumnFacts& column) {
    return column.nativeType == 'C' && column.kind == ftString ? column.size : column.length;
}

// Records screened at a time: few enough that they stay in the first-level cache while each
// screened column is run down them, and that a fault sends few back to the full check.
constexpr std::size_t ScreenRecords = 256;
static_assert(ChunkSlack >= NumberScreenSlack, "a number's screen loads past the value");

struct Plan {
    std::vector<XbaseColumnCheck> columns;  // those checked, inside the record
    // Of those, the columns a quick screen can clear (values of a plain kind, never null), by
    // kind; and the rest, which are checked value by value always.
    std::vector<XbaseColumnCheck> numbers, dates, logicals, dateTimes, rest;
    std::optional<XbaseColumnCheck> nullFlags;
    int nullBits = 0;
    bool hasMemo = false;
};

Plan planColumns(const TableFacts& facts) {
    Plan plan;
    const bool visualFoxPro = isVisualFoxPro(facts);
    std::size_t offset = 1;
    for (const ColumnFacts& column : facts.columns) {
        XbaseColumnCheck planned{offset, widthOf(column), kindOf(column), &column};
        offset += planned.width;
        if (offset > facts.recordLength)
            break;  // the record length does not add up: what lies past it is not checked
        if (column.system) {
            if (visualFoxPro && column.nativeType == '0')
                plan.nullFlags = planned;
            continue;
        }
        if (visualFoxPro) {
            if (planned.kind == ValueKind::Varchar)
                planned.lengthBit = plan.nullBits++;
            if (column.nullable.value_or(false))
                planned.nullBit = plan.nullBits++;
        }
        planned.binaryPointer = planned.kind == ValueKind::Memo && planned.width == 4;
        plan.hasMemo = plan.hasMemo || planned.kind == ValueKind::Memo;
        if (planned.kind == ValueKind::Other && planned.nullBit < 0)
            continue;
        plan.columns.push_back(planned);
        const bool screened = planned.nullBit < 0;
        if (screened && planned.kind == ValueKind::Number)
            plan.numbers.push_back(planned);
        else if (screened && planned.kind == ValueKind::Date && planned.width == DateWidth)
            plan.dates.push_back(planned);
        else if (screened && planned.kind == ValueKind::Logical && planned.width > 0)
            plan.logicals.push_back(planned);
        else if (screened && planned.kind == ValueKind::DateTime)
            plan.dateTimes.push_back(planned);
        else
            plan.rest.push_back(planned);
    }
    return plan;
}

class XbaseChecker {
public:
    XbaseChecker(const TableFacts& facts, CheckSource* memo, const CheckControl& control,
                 ProblemList& problems)
        : m_plan(planColumns(facts)), m_problems(problems) {
        if (m_plan.hasMemo && memo != nullptr) {
            // The memo file found decides; its name is the engine's, or the one found beside.
            const std::string_view extension =
                facts.files.memo ? splitExtension(facts.files.memo->name).second : "";
            const bool fox = extension.empty() ? facts.xbase && facts.xbase->foxPro
                                               : lowerAscii(extension) == ".fpt";
            const MemoStyle style = fox                         ? MemoStyle::FoxPro
                                    : facts.versionCode == 0x83 ? MemoStyle::DBase3
                                                                : MemoStyle::DBase4;
            m_memo.emplace(*memo, style, problems, control.cancel);
        }
        m_memoMissing = m_plan.hasMemo && memo == nullptr;
    }

    // True when each of count records (of length bytes, ChunkSlack readable bytes after them)
    // has a blank or * for its deletion flag and every screened value passes its screen; the
    // deleted ones are added to deleted. False: nothing added, check them one by one.
    // Column by column, the values' verdicts and-ed without a branch each: a sound table runs
    // through at the speed of the screens.
    bool screen(Bytes records, std::size_t count, std::size_t length,
                std::uint64_t& deleted) const {
        auto value = [&](std::size_t record, const XbaseColumnCheck& column) {
            return records.subspan(record * length + column.offset, column.width);
        };
        bool sound = true;
        std::uint64_t marked = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t flag = records[i * length];
            marked += flag == DeletedFlag ? 1 : 0;
            sound &= flag == DeletedFlag || flag == LiveFlag;
        }
        for (const XbaseColumnCheck& column : m_plan.numbers)
            sound &= xbaseNumberColumnScreen(records, length, column.offset, column.width);
        for (const XbaseColumnCheck& column : m_plan.dates)
            sound &= xbaseDateColumnScreen(records, length, column.offset);
        for (const XbaseColumnCheck& column : m_plan.logicals)
            sound &= xbaseLogicalColumnScreen(records, length, column.offset);
        for (const XbaseColumnCheck& column : m_plan.dateTimes)
            for (std::size_t i = 0; i < count; ++i)
                sound &= foxDateTimeFault(value(i, column)) == nullptr;
        if (sound)
            deleted += marked;
        return sound;
    }

    // Whether records whose screen passed still have values to check one by one.
    bool checksEachRecord() const { return !m_plan.rest.empty() || m_plan.nullFlags; }

    // The record's values; where screened is set, the screened ones passed already.
    void checkRecord(std::uint64_t number, Bytes record, bool screened = false) {
        Bytes nullFlags;
        if (m_plan.nullFlags) {
            nullFlags = record.subspan(m_plan.nullFlags->offset, m_plan.nullFlags->width);
            checkUnusedNullBits(number, nullFlags);
        }
        for (const XbaseColumnCheck& column : screened ? m_plan.rest : m_plan.columns) {
            if (flagSet(nullFlags, column.nullBit))
                continue;
            const Bytes value = record.subspan(column.offset, column.width);
            checkValue(number, column, value, nullFlags);
        }
    }

private:
    void report(std::string_view code, std::uint64_t record, const XbaseColumnCheck& column,
                Bytes value, Fault fault) {
        m_problems.add(code, record, column.facts->name, value, fault);
    }

    void checkUnusedNullBits(std::uint64_t record, Bytes flags) {
        for (std::size_t i = 0; i < flags.size(); ++i) {
            const int first = static_cast<int>(i) * 8;
            const int used = std::clamp(m_plan.nullBits - first, 0, 8);
            const auto unused = static_cast<std::uint8_t>(0xFF << used);
            if ((flags[i] & unused) != 0) {
                m_problems.add(CheckCode::NullFlags, record, m_plan.nullFlags->facts->name, flags,
                               "a null flag is set that belongs to no column");
                return;
            }
        }
    }

    void checkValue(std::uint64_t record, const XbaseColumnCheck& column, Bytes value,
                    Bytes nullFlags) {
        switch (column.kind) {
            case ValueKind::Number:
                if (const Fault fault = xbaseNumberFault(value))
                    report(CheckCode::BadNumber, record, column, value, fault);
                break;
            case ValueKind::Date:
                if (const Fault fault = xbaseDateFault(value))
                    report(CheckCode::BadDate, record, column, value, fault);
                break;
            case ValueKind::Logical:
                if (const Fault fault = xbaseLogicalFault(value.empty() ? 0 : value[0]))
                    report(CheckCode::BadLogical, record, column, value, fault);
                break;
            case ValueKind::DateTime:
                if (const Fault fault = foxDateTimeFault(value))
                    report(CheckCode::BadTimestamp, record, column, value, fault);
                break;
            case ValueKind::Timestamp:
                if (const Fault fault = dbase7TimestampFault(value))
                    report(CheckCode::BadTimestamp, record, column, value, fault);
                break;
            case ValueKind::Varchar:
                // The last byte holds the length when the value is shorter than the column.
                if (flagSet(nullFlags, column.lengthBit) && !value.empty() &&
                    value.back() >= value.size())
                    report(CheckCode::VarcharLength, record, column, value,
                           "the length byte is not shorter than the column");
                break;
            case ValueKind::Memo:
                checkMemo(record, column, value);
                break;
            case ValueKind::Other:
                break;
        }
    }

    void checkMemo(std::uint64_t record, const XbaseColumnCheck& column, Bytes value) {
        std::uint64_t block = 0;
        if (const Fault fault = xbaseMemoPointerFault(value, column.binaryPointer, block)) {
            report(CheckCode::MemoPointer, record, column, value, fault);
            return;
        }
        if (block == 0)
            return;
        if (m_memoMissing)
            report(CheckCode::MemoMissing, record, column, value,
                   "the record points into a memo file that is not there");
        else if (m_memo && m_memo->usable())
            m_memo->check(block, record, column.facts->name, value);
    }

    Plan m_plan;
    ProblemList& m_problems;
    std::optional<XbaseMemo> m_memo;
    bool m_memoMissing = false;
};

// What follows the records the header states: the end mark, and nothing after it. Layouts
// only normally end so and no reader needs the mark: a missing one is a note.
void checkTail(WindowReader& reader, std::uint64_t offset, std::uint64_t size,
               std::uint64_t recordLength, ProblemList& problems, ProblemList& notes) {
    if (offset >= size) {
        notes.addMany(CheckCode::EndMarkMissing, 1,
                      "the file ends without the end mark (0x1A) after the last record");
        return;
    }
    const Bytes first = reader.bytes(offset, 1);
    if (!first.empty() && first[0] == EndMark) {
        if (size - offset > 1)
            notes.addMany(CheckCode::BytesAfterEnd, 1,
                          std::to_string(size - offset - 1) + " bytes follow the end mark (0x1A)");
        return;
    }
    const std::uint64_t more = size - offset;
    if (more >= recordLength)
        problems.addMany(CheckCode::RecordCount, 1,
                         "the file holds " + std::to_string(more / recordLength) +
                             " more whole records than the header states");
    else
        notes.addMany(CheckCode::EndMarkMissing, 1,
                      "the last record is followed by " + std::to_string(more) +
                          " bytes that are not the end mark (0x1A)");
}

}  // namespace

CheckResult checkXbase(const TableFacts& facts, CheckSource& table, CheckSource* memo,
                       const CheckControl& control) {
    const std::uint64_t recordLength = facts.recordLength;
    if (recordLength == 0 || recordLength > WindowBytes)
        throw EngineError("The header gives records a length of " + groupedNumber(recordLength) +
                          " bytes: no record can be read");
    const std::uint64_t size = table.size();
    const std::uint64_t start = std::min(facts.headerLength, size);
    const std::uint64_t held = (size - start) / recordLength;

    CheckResult result;
    result.recordsStated = facts.recordCount;
    ProblemList problems;
    ProblemList notes;
    XbaseChecker checker(facts, memo, control, problems);
    WindowReader reader(table, control);

    // Whole records a window at a time, the next read while this one is checked.
    const std::uint64_t toRead = std::min(held, facts.recordCount);
    ChunkReader chunks(table, control, start, start + toRead * recordLength,
                       WindowBytes / recordLength * recordLength);
    for (std::uint64_t first = 0; first < toRead;) {
        const Bytes window = chunks.next();
        const std::uint64_t whole = window.size() / recordLength;
        for (std::uint64_t run = 0; run < whole; run += ScreenRecords) {
            const std::size_t count = std::min<std::uint64_t>(ScreenRecords, whole - run);
            const Bytes records = window.subspan(run * recordLength, count * recordLength);
            const bool screened = checker.screen(records, count, recordLength, result.deleted);
            if (screened && !checker.checksEachRecord())
                continue;
            for (std::size_t i = 0; i < count; ++i) {
                const Bytes record = records.subspan(i * recordLength, recordLength);
                const std::uint64_t number = first + run + i + 1;
                if (!screened && record[0] == DeletedFlag)
                    ++result.deleted;
                else if (!screened && record[0] != LiveFlag)
                    problems.add(CheckCode::DeletionFlag, number, {}, record.first(1),
                                 "the deletion flag is neither a blank nor *");
                checker.checkRecord(number, record, screened);
            }
        }
        result.recordsRead += whole;
        if (whole == 0 || window.size() % recordLength != 0)
            break;  // the file became shorter while it was read
        first += whole;
    }

    const std::uint64_t end = start + result.recordsRead * recordLength;
    if (facts.recordCount > held) {
        problems.addMany(CheckCode::RecordCount, 1,
                         "the header states " + std::to_string(facts.recordCount) +
                             " records, the file holds " + std::to_string(held));
        const std::uint64_t rest = size - end;
        const Bytes last = reader.bytes(end, 1);
        if (rest > 1 || (rest == 1 && (last.empty() || last[0] != EndMark)))
            problems.addMany(CheckCode::PartialRecord, 1,
                             "the file ends " + std::to_string(rest) + " bytes into a record");
    } else {
        checkTail(reader, end, size, recordLength, problems, notes);
    }
    if (control.progress)
        control.progress(size, size);
    result.problems = problems.take();
    result.notes = notes.take();
    return result;
}
