/*
 * Turns the records of an xBase table into typed field values in two stages. A feed reads the
 * table in chunks of whole records, drops deleted ones unless they are asked for, and fills a
 * batch with raw bytes and record numbers. A decoder then walks the batch and writes one value per
 * listed column, following a plan worked out once from the table's facts. Memo columns go through
 * a reader that keeps its window and search results from one record to the next, so a decoder
 * carries state between calls. A value that cannot be read is reported as a problem and the rest
 * of its record is still decoded. The column list for the receiver comes from the same type
 * mapping, so its order and kinds match what the decoder writes.
 */
#include "xbase/XbaseRows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "AsciiCase.h"
#include "ByteReader.h"
#include "CheckSource.h"
#include "EngineError.h"
#include "PathParts.h"
#include "RowDecoding.h"
#include "RowReader.h"
#include "SortableNumber.h"
#include "TableCheck.h"
#include "ValueChecks.h"
#include "WindowReader.h"
#include "xbase/XbaseMemo.h"

namespace {

constexpr std::uint8_t DeletedFlag = '*';
constexpr std::uint8_t LiveFlag = ' ';
// Records a batch holds at most, and bytes of them.
constexpr std::size_t BatchBytes = std::size_t{128} * 1024;
// A dBASE III memo states no length; one that runs this far without its end mark is damage,
// not text to hold in memory.
constexpr std::size_t MaxUnendedMemo = std::size_t{64} << 20;

// One entry per way of reading bytes, not per type letter: several letters share an entry, and a
// letter such as 'B' can lead to two. Nothing does not come from a type letter; planColumns sets
// it for a column that does not fit in the record.
enum class Decode {
    Text,
    Bytes,
    Number,
    Date,
    Logical,
    Integer,
    Dbase7Integer,
    Double,
    Dbase7Double,
    Currency,
    FoxDateTime,
    Dbase7Timestamp,
    Varchar,
    Varbinary,
    TextMemo,
    BytesMemo,
    Nothing
};

// Where a column lies in the record and how its values are decoded.
struct XbaseColumnDecoding {
    std::size_t offset = 0;  // past the deletion flag
    std::size_t width = 0;
    Decode decode = Decode::Nothing;
    // Points into the TableFacts the plan was made from, so those facts must outlive the plan and
    // their column list must not change.
    const ColumnFacts* facts = nullptr;
    // Bit numbers in the null flags column, -1 where the column has no such bit. A set null bit
    // makes the value null; a set length bit says the value's last byte is its length.
    int nullBit = -1;
    int lengthBit = -1;
};

// Tests the low three bits alone, so the higher bits of the version do not matter: 0x04 and 0x8C
// both give 4 and pass, 0x03 does not. The family is tested too, as the bits mean this for dBASE
// files only.
bool isLevel7(const TableFacts& facts) {
    return facts.family == "dBASE" && (facts.versionCode & 0x07) == 0x04;
}

// The type letter alone does not settle the decoding. 'C' gives raw bytes when it is binary or has
// no size, 'B' is a double or a memo pointer by the kind the header reader chose, and 'I' changes
// its byte order with the level. An unknown letter falls back to raw bytes, so its content is kept
// rather than lost.
Decode decodeOf(const ColumnFacts& column, bool level7) {
    switch (column.nativeType) {
        case 'C':
            return column.binary || column.size == 0 ? Decode::Bytes : Decode::Text;
        case 'V':
            return column.binary ? Decode::Varbinary : Decode::Varchar;
        case 'Q':
            return Decode::Varbinary;
        case 'N':
        case 'F':
            return Decode::Number;
        case 'D':
            return Decode::Date;
        case 'L':
            return Decode::Logical;
        case 'M':
            return column.binary ? Decode::BytesMemo : Decode::TextMemo;
        case 'B':
            return column.kind == ftFloat ? Decode::Double : Decode::BytesMemo;
        case 'G':
        case 'P':
        case 'W':
            return Decode::BytesMemo;
        case 'I':
        case '+':
            return level7 ? Decode::Dbase7Integer : Decode::Integer;
        case 'O':
            return Decode::Dbase7Double;
        case 'Y':
            return Decode::Currency;
        case 'T':
            return Decode::FoxDateTime;
        case '@':
            return Decode::Dbase7Timestamp;
        default:
            return Decode::Bytes;
    }
}

// The bytes each column takes: a character column's stated size where the header reader found
// its width in the decimal byte too.
std::size_t widthOf(const ColumnFacts& column) {
    return column.nativeType == 'C' && column.kind == ftString ? column.size : column.length;
}

// Must name the kind that decodeValue writes for the same decoding, because xbaseValueColumns
// announces it to the receiver before any value is decoded. A new Decode entry needs a case in
// both places, or it is announced as bytes.
ValueKind kindOf(Decode decode) {
    switch (decode) {
        case Decode::Text:
        case Decode::Varchar:
        case Decode::TextMemo:
            return ValueKind::Text;
        case Decode::Number:
        case Decode::Currency:
            return ValueKind::Decimal;
        case Decode::Date:
            return ValueKind::Date;
        case Decode::Logical:
            return ValueKind::Boolean;
        case Decode::Integer:
        case Decode::Dbase7Integer:
            return ValueKind::Integer;
        case Decode::Double:
        case Decode::Dbase7Double:
            return ValueKind::Double;
        case Decode::FoxDateTime:
        case Decode::Dbase7Timestamp:
            return ValueKind::Timestamp;
        default:
            return ValueKind::Bytes;
    }
}

// The columns keep the order of the facts with system columns left out, as xbaseValueColumns does,
// so one index means the same column in both.
struct Plan {
    std::vector<XbaseColumnDecoding> columns;  // every column the report lists
    std::optional<XbaseColumnDecoding> nullFlags;
    bool hasMemo = false;
};

// Offsets are a running sum of widths, so each column has to be counted, system columns included.
// With widths 10 and 8 the columns start at 1 and 11 and end at 19; in a record of 19 bytes a
// third column of width 1 would end at 20 and is planned as Nothing.
Plan planColumns(const TableFacts& facts) {
    Plan plan;
    const bool visualFoxPro = isVisualFoxPro(facts);
    const bool level7 = isLevel7(facts);
    int nullBits = 0;
    // Byte 0 of a record is the deletion flag.
    std::size_t offset = 1;
    for (const ColumnFacts& column : facts.columns) {
        XbaseColumnDecoding planned{offset, widthOf(column), decodeOf(column, level7), &column};
        offset += planned.width;
        const bool inside = offset <= facts.recordLength;
        if (column.system) {
            // Taken only when it lies inside the record, since decode() cuts it out of each record
            // without a further test.
            if (visualFoxPro && column.nativeType == '0' && inside)
                plan.nullFlags = planned;
            continue;
        }
        // Bits are handed out in column order, the length bit before the null bit. A nullable 'V'
        // followed by a nullable 'C' gives length bit 0, null bit 1 and null bit 2. A column past
        // the record still takes its bits, or the numbers of those after it would shift.
        if (visualFoxPro) {
            if (column.nativeType == 'V' || column.nativeType == 'Q')
                planned.lengthBit = nullBits++;
            if (column.nullable.value_or(false))
                planned.nullBit = nullBits++;
        }
        if (!inside)
            planned.decode = Decode::Nothing;  // past the record: always null
        // Comes after the test for Nothing, so a memo column past the record does not cause the
        // memo file to be opened.
        plan.hasMemo = plan.hasMemo || planned.decode == Decode::TextMemo ||
                       planned.decode == Decode::BytesMemo;
        plan.columns.push_back(planned);
    }
    return plan;
}

// Bits count from the lowest of each byte: bit 10 is bit 2 of byte 1. A bit of -1, or one past the
// flags, reads as not set; that also covers a table without a null flags column, whose flags are
// an empty span.
bool flagSet(Bytes flags, int bit) {
    if (bit < 0)
        return false;
    const auto byte = static_cast<std::size_t>(bit) / 8;
    return byte < flags.size() && (flags[byte] >> (bit % 8) & 1) != 0;
}

// Needs four bytes, which the caller has to make sure of. The top byte is shifted as unsigned so
// that it may reach the sign bit, and the cast to 32 bits then gives the sign: FF FF FF FF becomes
// -1.
std::int64_t littleInt32(Bytes value) {
    return static_cast<std::int32_t>(value[0] | value[1] << 8 | value[2] << 16 |
                                     static_cast<std::uint32_t>(value[3]) << 24);
}

// True for an empty span as well.
bool allBytes(Bytes value, std::uint8_t byte) {
    return std::ranges::all_of(value, [byte](std::uint8_t b) { return b == byte; });
}

// Reads memos out of an xBase memo file, one thread's worth. The memos of a run of records
// mostly lie one after another: read through a window, one read serves many of them.
class MemoText {
public:
    // A long look for a dBASE III memo's end throws CheckCancelled once cancel is set.
    MemoText(CheckSource& file, MemoStyle style, const std::atomic<bool>* cancel)
        : m_file(file), m_style(style), m_window(file, m_control, LeastMemoRead) {
        m_control.cancel = cancel;
        // A header that is too short leaves the block size at 0, and so does a FoxPro header that
        // states 0. Nothing is reported here; read() then gives a fault for each pointer that
        // needs the file.
        std::array<std::uint8_t, 512> header{};
        if (m_file.read(0, header) < header.size())
            return;
        const ByteReader reader(header);
        if (style == MemoStyle::DBase3)
            m_blockSize = 512;
        else if (style == MemoStyle::DBase4)
            m_blockSize = reader.u16(20) != 0 ? reader.u16(20) : 512;
        else
            m_blockSize = std::uint64_t{reader.u8(6)} << 8 | reader.u8(7);
    }

    // The memo of block, valid until the next read; a fault (and its code) when it cannot be
    // read.
    Fault read(std::uint64_t block, Bytes& out, std::string_view& code) {
        // Emptied first, so that a fault never leaves the previous memo in out.
        out = {};
        const std::uint64_t size = m_file.size();
        if (m_blockSize == 0) {
            code = CheckCode::MemoHeader;
            return "the memo file's header cannot be read";
        }
        // The first 512 bytes are the header whatever the block size: with blocks of 64 bytes,
        // blocks 0 to 7 are refused and 8 is the first that can hold a memo. The end is rounded up
        // so that a last, partial block counts: 1300 bytes in blocks of 512 make 3, so block 2 is
        // accepted and block 3 is outside.
        if (block * m_blockSize < 512 || block >= (size + m_blockSize - 1) / m_blockSize) {
            code = block * m_blockSize < 512 ? CheckCode::MemoPointer : CheckCode::MemoOutside;
            return "the memo pointer names a block outside the memo file's memos";
        }
        const std::uint64_t start = block * m_blockSize;
        if (m_style == MemoStyle::DBase3)
            return readToEndMark(start, out, code);
        const Bytes head = m_window.bytes(start, BlockHeaderBytes);
        if (head.size() < BlockHeaderBytes) {
            code = CheckCode::MemoLength;
            return "the memo block's header runs past the end of the memo file";
        }
        const ByteReader reader(head);
        std::uint64_t length = 0;
        if (m_style == MemoStyle::DBase4) {
            if (reader.u32be(0) != 0xFFFF0800 || reader.u32(4) < BlockHeaderBytes) {
                code = CheckCode::MemoBlock;
                return "the memo block does not start with FF FF 08 00 and its length";
            }
            // dBASE IV counts the 8 header bytes in the length, FoxPro does not. A stated 108 is a
            // memo of 100 bytes here; the test above keeps the subtraction from wrapping.
            length = reader.u32(4) - BlockHeaderBytes;
        } else {
            length = reader.u32be(4);
        }
        // Compared by subtraction rather than by adding length to start. The block's header has
        // been read in full, so at least 8 bytes follow start.
        if (length > size - start - BlockHeaderBytes) {
            code = CheckCode::MemoLength;
            return "the memo's length runs past the end of the memo file";
        }
        // Tested before any bytes are fetched, so that a length stated by the file cannot ask for
        // a buffer beyond this limit.
        if (length > MaxValueBytes) {
            code = RowCode::ValueTooLong;
            return "the memo is longer than a row keeps (256 MiB)";
        }
        out = bytes(start + BlockHeaderBytes, length);
        return nullptr;
    }

private:
    // [offset, offset + count), fewer where the file became shorter: from the window where it
    // holds them, else read on their own.
    Bytes bytes(std::uint64_t offset, std::uint64_t count) {
        if (count <= WindowBytes)
            return m_window.bytes(offset, count);
        // Sized for the whole request, then cut to what the read returned. The result points into
        // m_large, so the next long memo overwrites it.
        m_large.resize(count);
        m_large.resize(m_file.read(offset, m_large));
        return m_large;
    }

    // dBASE III states no length: the memo runs to its end mark. The stretch looked through
    // last is remembered, so that the many records that may point into one long stretch
    // without a mark look at each byte of it once, not once each.
    Fault readToEndMark(std::uint64_t start, Bytes& out, std::string_view& code) {
        // Set up front because each fault this method can return, those of readUpTo included, goes
        // under this code. The caller looks at it only when there is a fault.
        code = CheckCode::MemoLength;
        std::uint64_t at = start;
        // No mark lies between from and to, so a mark at to is also the first one after any start
        // in between. If the last look went from 512 to a mark at 9000, a memo starting at 1024 is
        // bytes 1024 to 8999 and needs no search.
        if (start >= m_looked.from && start < m_looked.to) {
            if (m_looked.marked)
                return readUpTo(start, m_looked.to, out);
            // The stretch was searched up to here without a mark, so the search goes on from its
            // end. m_looked.from stays, and the stretch grows.
            at = m_looked.to;
        } else {
            m_looked = {start, start, false};
        }
        // Counted from this memo's own start, not from where the search resumes.
        const std::uint64_t limit = start + MaxUnendedMemo;
        while (at < m_file.size() && at < m_noMarkFrom && at < limit) {
            const Bytes scanned =
                m_window.bytes(at, std::min({ScanBytes, m_file.size() - at, limit - at}));
            if (scanned.empty())
                break;
            const auto mark = std::ranges::find(scanned, std::uint8_t{0x1A});
            // Serves both outcomes: without a mark the iterator is the end of the piece, so the
            // searched stretch grows by the whole piece; with one, it ends exactly at the mark.
            m_looked.to = at + static_cast<std::uint64_t>(mark - scanned.begin());
            if (mark != scanned.end()) {
                m_looked.marked = true;
                return readUpTo(start, m_looked.to, out);
            }
            at = m_looked.to;
        }
        // Must return before m_noMarkFrom is lowered: the search gave up here without reaching the
        // end of the file, so a mark may still follow for a later memo.
        if (at >= limit)
            return "the memo has no end mark within 64 MiB";
        // A memo that starts here or further on has no end mark either: many memos that run
        // to the end cost one look, not one each.
        m_noMarkFrom = std::min(m_noMarkFrom, start);
        return "the memo has no end mark before the end of the memo file";
    }

    // end is the position of the mark, which is not part of the memo. A memo whose mark is its
    // first byte comes out empty and without a fault.
    Fault readUpTo(std::uint64_t start, std::uint64_t end, Bytes& out) {
        out = bytes(start, end - start);
        if (out.size() != end - start)
            return "the memo file ended before the memo";
        return nullptr;
    }

    // Bytes [from, to) hold no end mark; marked: one lies at to.
    struct Looked {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        bool marked = false;
    };
    static constexpr std::uint64_t ScanBytes = 4096;
    // dBASE IV and FoxPro blocks start with 8 bytes: a mark or type, and the length.
    static constexpr std::uint64_t BlockHeaderBytes = 8;
    // A read of the memo file takes this much at least: the memos of a batch's records in a
    // few reads, not one or two each.
    static constexpr std::size_t LeastMemoRead = std::size_t{64} * 1024;

    CheckSource& m_file;
    MemoStyle m_style;
    std::uint64_t m_blockSize = 0;
    // Starts at the highest value so that it stops no search until one has run to the end of the
    // file.
    std::uint64_t m_noMarkFrom = std::numeric_limits<std::uint64_t>::max();
    // Declared before m_window because members are initialised in this order and the window's
    // constructor takes it.
    CheckControl m_control;
    WindowReader m_window;
    std::vector<std::uint8_t> m_large;  // a memo longer than the window
    Looked m_looked;
};

// The memo file's extension decides before the table's version does, compared without regard to
// case. The table's family counts only when there is no memo file or its name has no extension, so
// a FoxPro table with a .dbt memo is not read in the FoxPro style.
MemoStyle memoStyle(const TableFacts& facts) {
    const std::string_view extension =
        facts.files.memo ? splitExtension(facts.files.memo->name).second : "";
    const bool fox = extension.empty() ? isFoxProFamily(facts) : lowerAscii(extension) == ".fpt";
    return fox                         ? MemoStyle::FoxPro
           : facts.versionCode == 0x83 ? MemoStyle::DBase3
                                       : MemoStyle::DBase4;
}

// Blank and null values leave their field as the batch set it up, without a problem; values that
// break their type's rules go through lose(). The plan points into the facts given to the
// constructor, which must live as long as the decoder.
class XbaseDecoder final : public RecordDecoder {
public:
    XbaseDecoder(const TableFacts& facts, CheckSource* memo, const std::atomic<bool>* cancel)
        : m_plan(planColumns(facts)), m_text(facts.codePage.name) {
        // Without a memo file m_memo stays empty, and decodeMemo reports each record that points
        // into the missing file.
        if (m_plan.hasMemo && memo != nullptr)
            m_memo.emplace(*memo, memoStyle(facts), cancel);
    }

    // Values lie row by row: with 5 columns, column 3 of row 2 is at 2 * 5 + 3 = 13. One decoder
    // may take just some of the batch's rows, and the row index then still counts within the whole
    // batch.
    void decode(RowBatch& batch) override {
        const std::size_t columns = m_plan.columns.size();
        std::size_t row = batch.beginPart(columns);
        for (; batch.takeIntoPart(row); ++row) {
            const Bytes record = batch.record(row);
            Bytes nullFlags;
            if (m_plan.nullFlags)
                nullFlags = record.subspan(m_plan.nullFlags->offset, m_plan.nullFlags->width);
            for (std::size_t i = 0; i < columns; ++i) {
                const XbaseColumnDecoding& column = m_plan.columns[i];
                // The null bit is tested before the bytes are looked at, so that leftovers in a
                // null value are not reported as damage.
                if (column.decode == Decode::Nothing || flagSet(nullFlags, column.nullBit))
                    continue;
                Bytes value = record.subspan(column.offset, column.width);
                // In a column of 10 bytes whose last byte is 4, the value is the first 4 bytes. A
                // last byte of 10 or more is refused, since that byte itself takes a place and
                // leaves 9 at most. With the bit clear the value fills the column.
                if (flagSet(nullFlags, column.lengthBit)) {
                    // The last byte holds the length when the value is shorter than the column.
                    if (value.empty() || value.back() >= value.size()) {
                        lose(batch, CheckCode::VarcharLength, row, column, value,
                             "the length byte is not shorter than the column");
                        continue;
                    }
                    value = value.first(value.back());
                }
                decodeValue(batch, row * columns + i, row, column, value);
            }
        }
        batch.endPart(row);
    }

private:
    // Reports the record's number in the file, not its row in the batch; the two differ once a
    // deleted record was skipped. The field itself is not touched, so a caller that already wrote
    // to it must reset it.
    void lose(RowBatch& batch, std::string_view code, std::size_t row,
              const XbaseColumnDecoding& column, Bytes value, Fault fault) {
        batch.problems.add(code, batch.records[row], column.facts->name, value, fault);
    }

    // Stores a view and copies nothing, which suits bytes that lie in the batch's own record. Memo
    // bytes go through setText instead, because the memo reader reuses its buffers.
    void putBytes(RowBatch& batch, std::size_t at, Bytes bytes) {
        FieldValue& field = batch.values[at];
        field.kind = ValueKind::Bytes;
        field.text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // at is the index of the value, row that of its record for reporting. An integer, double or
    // currency column of an unexpected width leaves its values null and reports nothing.
    void decodeValue(RowBatch& batch, std::size_t at, std::size_t row,
                     const XbaseColumnDecoding& column, Bytes value) {
        FieldValue& field = batch.values[at];
        switch (column.decode) {
            case Decode::Text:
            case Decode::Varchar:
                m_text.putOrLose(batch, at, row, column.facts->name, trimmedText(value), value);
                break;
            case Decode::Bytes:
            case Decode::Varbinary:
                putBytes(batch, at, value);
                break;
            case Decode::Number:
                decodeNumber(batch, at, row, column, value);
                break;
            case Decode::Date:
                decodeDate(batch, at, row, column, value);
                break;
            case Decode::Logical: {
                // A column of width 0 is treated as a blank.
                const std::uint8_t byte = value.empty() ? ' ' : value[0];
                if (const Fault fault = xbaseLogicalFault(byte)) {
                    lose(batch, CheckCode::BadLogical, row, column, value, fault);
                    break;
                }
                // Clearing 0x20 turns a small letter into its capital: 't' 0x74 becomes 'T' 0x54.
                // A blank becomes 0 and '?' becomes 0x1F; they match no letter here, so the value
                // stays null.
                const auto upper = static_cast<std::uint8_t>(byte & ~0x20);
                if (upper == 'T' || upper == 'Y' || upper == 'F' || upper == 'N') {
                    field.kind = ValueKind::Boolean;
                    field.integer = upper == 'T' || upper == 'Y' ? 1 : 0;
                }
                break;
            }
            case Decode::Integer:
                if (value.size() == 4) {
                    field.kind = ValueKind::Integer;
                    field.integer = littleInt32(value);
                }
                break;
            case Decode::Dbase7Integer:
                // Four zero bytes mean null in this form, unlike in the Integer case above, where
                // they are the number 0.
                if (value.size() == 4 && !allBytes(value, 0)) {
                    field.kind = ValueKind::Integer;
                    field.integer = sortableInteger(bigEndianNumber(value), 4);
                }
                break;
            case Decode::Double:
                if (value.size() == 8) {
                    // Copied rather than read in place, since a column may start at any offset and
                    // the bytes need not be aligned for a double.
                    std::uint64_t bits = 0;
                    std::memcpy(&bits, value.data(), sizeof bits);
                    putDouble(batch, at, row, column, value, std::bit_cast<double>(bits));
                }
                break;
            case Decode::Dbase7Double:
                if (value.size() == 8 && !allBytes(value, 0))
                    putDouble(batch, at, row, column, value,
                              sortableDouble(bigEndianNumber(value)));
                break;
            case Decode::Currency:
                if (value.size() == 8)
                    putCurrency(batch, at, value);
                break;
            case Decode::FoxDateTime:
                if (const Fault fault = foxDateTimeFault(value)) {
                    lose(batch, CheckCode::BadTimestamp, row, column, value, fault);
                } else if (!allBytes(value, 0) && !allBytes(value, ' ')) {
                    // The first four bytes are a Julian day, the next four the milliseconds within
                    // it. One day past the epoch at 3,600,000 ms gives 86,400,000 + 3,600,000 =
                    // 90,000,000. littleInt32 returns 64 bits, which keeps the product from
                    // overflowing 32.
                    field.kind = ValueKind::Timestamp;
                    field.integer =
                        (littleInt32(value.first(4)) - JulianDayOfEpoch) * MillisecondsPerDay +
                        littleInt32(value.subspan(4, 4));
                }
                break;
            case Decode::Dbase7Timestamp:
                if (const Fault fault = dbase7TimestampFault(value)) {
                    lose(batch, CheckCode::BadTimestamp, row, column, value, fault);
                } else if (!allBytes(value, 0) && !allBytes(value, ' ')) {
                    // The number is stored high byte first with its sign bit turned over so that
                    // the bytes sort; clearing the top bit gives back a positive double. It counts
                    // milliseconds from an earlier day, so YearOneOffset days are taken off
                    // afterwards.
                    const double milliseconds =
                        std::bit_cast<double>(bigEndianNumber(value) & ~(std::uint64_t{1} << 63));
                    field.kind = ValueKind::Timestamp;
                    field.integer = std::llround(milliseconds) - YearOneOffset * MillisecondsPerDay;
                }
                break;
            case Decode::TextMemo:
            case Decode::BytesMemo:
                decodeMemo(batch, at, row, column, value);
                break;
            case Decode::Nothing:
                break;
        }
    }

    void decodeDate(RowBatch& batch, std::size_t at, std::size_t row,
                    const XbaseColumnDecoding& column, Bytes value) {
        // Neither a day nor a fault means a blank date, which stays null.
        const XbaseDate date = xbaseDate(value);
        if (date.day) {
            FieldValue& field = batch.values[at];
            field.kind = ValueKind::Date;
            field.integer = *date.day;
        } else if (date.fault) {
            lose(batch, CheckCode::BadDate, row, column, value, date.fault);
        }
    }

    // Takes one of three ways: text usable as stored, a fault or blank that ends here, or a
    // rewrite into plain decimal form. The first and the last then meet in the range test at the
    // end.
    void decodeNumber(RowBatch& batch, std::size_t at, std::size_t row,
                      const XbaseColumnDecoding& column, Bytes value) {
        FieldValue& field = batch.values[at];
        // Most numbers are written as they are stored, which makes them sound: a view of the
        // record does. The rest are checked first.
        if (const std::string_view stored = decimalAsStored(value); !stored.empty()) {
            field.kind = ValueKind::Decimal;
            field.text = stored;
        } else if (const Fault fault = xbaseNumberFault(value)) {
            lose(batch, CheckCode::BadNumber, row, column, value, fault);
            return;
        } else if (trimmedText(value).empty()) {
            return;
        } else {
            // Takes room for the longest decimal and gives back what plainDecimal did not use. A
            // length of 0 means it wrote no number; the kind set to Null below carries that to the
            // range test, which reports it.
            char* room = batch.textRoom(at, ValueKind::Decimal, MaxDecimalText);
            const std::size_t length = plainDecimal(
                std::string_view(reinterpret_cast<const char*>(value.data()), value.size()), room);
            batch.shortenLast(length);
            field.text = std::string_view(room, length);  // until the arena is pointed into
            if (length == 0)
                field.kind = ValueKind::Null;
        }
        // The field may already hold the number, so its kind is set back to Null before the loss
        // is reported.
        if (field.kind == ValueKind::Null || !fits(field.text, *column.facts)) {
            batch.values[at].kind = ValueKind::Null;
            lose(batch, RowCode::NumberRange, row, column, value,
                 "the number does not fit the column's digits");
        }
    }

    // Whether a decimal keeps all its digits in the column's numeric(length, decimals).
    static bool fits(std::string_view decimal, const ColumnFacts& column) {
        // Such a column states no usable digit limits, so nothing is measured. xbaseValueColumns
        // leaves precision and scale unset under the same condition; keep the two alike.
        if (column.length == 0 || column.decimals > column.length)
            return true;
        const std::size_t point = decimal.rfind('.');  // near the end, if there is one
        const std::size_t sign = decimal.starts_with('-') ? 1 : 0;
        std::size_t whole = (point == std::string_view::npos ? decimal.size() : point) - sign;
        // A lone 0 before the point takes no digit, so that 0.25 fits numeric(2, 2).
        if (whole == 1 && decimal[sign] == '0')
            whole = 0;
        const std::size_t fraction =
            point == std::string_view::npos ? 0 : decimal.size() - point - 1;
        // Whole digits and decimals are tested apart. For numeric(5, 2), -123.45 has 3 and 2 and
        // fits; 12345 fills the 5 bytes as stored but has 5 whole digits where 3 are allowed, and
        // is lost.
        return fraction <= column.decimals &&
               whole <= static_cast<std::size_t>(column.length - column.decimals);
    }

    // Infinity and NaN are no numbers any receiver stores faithfully, so they are lost.
    void putDouble(RowBatch& batch, std::size_t at, std::size_t row,
                   const XbaseColumnDecoding& column, Bytes value, double number) {
        if (!std::isfinite(number)) {
            lose(batch, CheckCode::BadNumber, row, column, value, "not a number: infinite or NaN");
            return;
        }
        FieldValue& field = batch.values[at];
        field.kind = ValueKind::Double;
        field.real = number;
    }

    // Needs 8 bytes, which the caller tests. Units of -12345 give a magnitude of 12345 and the
    // text -1.2345; 5 gives 0.0005 through the padding to four places.
    void putCurrency(RowBatch& batch, std::size_t at, Bytes value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, value.data(), sizeof bits);
        const auto units = static_cast<std::int64_t>(bits);
        // Ten-thousandths, written with their four places; the magnitude of INT64_MIN fits.
        const std::uint64_t magnitude =
            units < 0 ? ~static_cast<std::uint64_t>(units) + 1 : static_cast<std::uint64_t>(units);
        // Long enough for the extreme value: a sign, 15 whole digits, the point, 4 decimals and
        // the closing null take 22. The sign is written on its own because a whole part of 0 would
        // lose it.
        char digits[32];
        const std::string whole = std::to_string(magnitude / 10000);
        const int length = std::snprintf(digits, sizeof digits, "%s%s.%04u", units < 0 ? "-" : "",
                                         whole.c_str(), static_cast<unsigned>(magnitude % 10000));
        batch.setText(at, ValueKind::Decimal,
                      std::string_view(digits, static_cast<std::size_t>(length)));
    }

    void decodeMemo(RowBatch& batch, std::size_t at, std::size_t row,
                    const XbaseColumnDecoding& column, Bytes value) {
        // A pointer of 4 bytes is a binary number, which may consist of blank characters by
        // chance, so the test for blanks applies to pointers written as digits only.
        if (value.size() != 4 && trimmedText(value).empty())
            return;  // most records name no memo
        std::uint64_t block = 0;
        if (const Fault fault = xbaseMemoPointerFault(value, value.size() == 4, block)) {
            lose(batch, CheckCode::MemoPointer, row, column, value, fault);
            return;
        }
        // Block 0 is the file's header, so a pointer of 0 means no memo, just like a blank one.
        if (block == 0)
            return;
        // Tested after the pointer is known to name a block, so that records without a memo are
        // not reported when the file is missing.
        if (!m_memo) {
            lose(batch, CheckCode::MemoMissing, row, column, value,
                 "the record points into a memo file that is not there");
            return;
        }
        std::string_view code;
        Bytes memo;
        if (const Fault fault = m_memo->read(block, memo, code)) {
            lose(batch, code, row, column, value, fault);
            return;
        }
        if (column.decode == Decode::BytesMemo) {
            batch.setText(
                at, ValueKind::Bytes,
                std::string_view(reinterpret_cast<const char*>(memo.data()), memo.size()));
            return;
        }
        // Text left as it is points into the memo file's window, which the next read moves. An
        // example shows the memo itself.
        const Bytes text = trimmedNuls(memo);
        m_text.putOrLose(batch, at, row, column.facts->name, text, text);
        // An equal address means the text was stored as a view of the memo and has to be moved
        // into the batch. Converted text lies elsewhere already and is not copied again.
        if (batch.values[at].kind == ValueKind::Text &&
            batch.values[at].text.data() == reinterpret_cast<const char*>(text.data()))
            batch.setText(at, ValueKind::Text, batch.values[at].text);
    }

    Plan m_plan;
    TextConverter m_text;
    std::optional<MemoText> m_memo;
};

// Reads the table from front to back once. It keeps references to the facts, options, result and
// problems, which must outlive it.
class XbaseFeed final : public RecordFeed {
public:
    // Divides by the record length, which xbaseRecordFeed has made sure is not 0. Chunks are a
    // whole multiple of it so that no record is split between two: at 300 bytes a record, 131072 /
    // 300 = 436 records make a chunk of 130800 bytes. A record longer than BatchBytes gets a chunk
    // of its own.
    XbaseFeed(const TableFacts& facts, CheckSource& table, const RowReadOptions& options,
              RowReadResult& result, ProblemList& problems)
        : m_facts(facts),
          m_options(options),
          m_result(result),
          m_problems(problems),
          m_start(std::min(facts.headerLength, table.size())),
          m_toRead(std::min((table.size() - m_start) / facts.recordLength, facts.recordCount)),
          m_chunks(table, options.control, m_start, m_start + m_toRead * facts.recordLength,
                   std::max<std::size_t>(1, BatchBytes / facts.recordLength) * facts.recordLength) {
        // Counts whole records only: 1000 bytes after the header hold 3 records of 300, and the
        // remaining 100 bytes are not a record.
        const std::uint64_t held = (table.size() - m_start) / facts.recordLength;
        if (facts.recordCount > m_toRead) {
            m_problems.addMany(CheckCode::RecordCount, 1,
                               "the header states " + std::to_string(facts.recordCount) +
                                   " records, the file holds " + std::to_string(m_toRead));
        } else if (held > facts.recordCount) {
            // Whole records past the count, unless the end mark says they are not records.
            std::array<std::uint8_t, 1> next{};
            const std::uint64_t end = m_start + facts.recordCount * facts.recordLength;
            if (table.read(end, next) == 1 && next[0] != 0x1A)
                m_problems.addMany(CheckCode::RecordCount, 1,
                                   "the file holds " + std::to_string(held - facts.recordCount) +
                                       " more whole records than the header states: not read");
        }
    }

    // Appends to the batch, so it expects one without records. A chunk whose records were all
    // skipped as deleted leads on to the next chunk instead of an empty batch; false means the
    // table is done.
    bool fill(RowBatch& batch) override {
        const std::size_t length = m_facts.recordLength;
        batch.recordLength = length;
        while (m_next < m_toRead) {
            const Bytes chunk = m_chunks.next();
            const std::size_t whole = chunk.size() / length;
            if (whole == 0) {
                m_next = m_toRead;  // the file became shorter while it was read
                break;
            }
            batch.raw.reserve(chunk.size());
            // Runs of records kept are copied at once: [kept, i) is the run so far.
            std::size_t kept = 0;
            // With records 0 to 4 and record 2 skipped, the runs are [0, 2) and [3, 5). An empty
            // run, as between two skipped records, adds nothing.
            auto keepRun = [&](std::size_t end) {
                const auto run = chunk.subspan(kept * length, (end - kept) * length);
                batch.raw.insert(batch.raw.end(), run.begin(), run.end());
            };
            for (std::size_t i = 0; i < whole; ++i) {
                const std::uint8_t flag = chunk[i * length];
                // Counts each record, the skipped ones too, so numbers start at 1 and stay true to
                // the place in the file.
                const std::uint64_t number = ++m_next;
                const bool deleted = flag == DeletedFlag;
                // Counted whether or not deleted records are kept.
                if (deleted)
                    ++m_result.deleted;
                else if (flag != LiveFlag)
                    m_problems.add(CheckCode::DeletionFlag, number, {},
                                   chunk.subspan(i * length, 1),
                                   "the deletion flag is neither a blank nor *: kept as live");
                if (deleted && !m_options.includeDeleted) {
                    keepRun(i);
                    kept = i + 1;
                    continue;
                }
                batch.records.push_back(number);
                batch.deleted.push_back(deleted ? 1 : 0);
            }
            // Copies the last run. From here on raw holds one record's bytes for each entry of
            // records, in the same order, which the decoder relies on to find a row.
            keepRun(whole);
            if (!batch.records.empty())
                return true;
        }
        return !batch.records.empty();
    }

private:
    const TableFacts& m_facts;
    const RowReadOptions& m_options;
    RowReadResult& m_result;
    ProblemList& m_problems;
    // The constructor works out m_toRead from m_start, and m_chunks from both, so these must stay
    // declared in this order.
    std::uint64_t m_start;
    std::uint64_t m_toRead;
    std::uint64_t m_next = 0;
    ChunkReader m_chunks;
};

}  // namespace

// Describes the columns to the receiver without looking at a record. A column that planColumns
// finds to lie past the record is still listed, and its values are then null.
std::vector<ValueColumn> xbaseValueColumns(const TableFacts& facts) {
    std::vector<ValueColumn> columns;
    const bool level7 = isLevel7(facts);
    for (const ColumnFacts& column : facts.columns) {
        if (column.system)
            continue;
        ValueColumn value;
        const Decode decode = decodeOf(column, level7);
        value.kind = kindOf(decode);
        value.nullable = column.rules->required != true;
        value.integerBytes = 4;  // 'I' and '+': four bytes, or null
        if (decode == Decode::Number && column.length != 0 && column.decimals <= column.length) {
            // As the SQL type says: numeric(length, decimals).
            value.precision = column.length;
            value.scale = column.decimals;
        } else if (decode == Decode::Currency) {
            // A 64-bit count of ten-thousandths has up to 19 digits, the last 4 of them after the
            // point.
            value.precision = 19;
            value.scale = 4;
        }
        columns.push_back(value);
    }
    return columns;
}

std::unique_ptr<RecordFeed> xbaseRecordFeed(const TableFacts& facts, CheckSource& table,
                                            const RowReadOptions& options, RowReadResult& result,
                                            ProblemList& problems) {
    // Tested before the feed is built, because its constructor divides by the record length.
    if (facts.recordLength == 0 || facts.recordLength > WindowBytes)
        throw EngineError("the record length " + std::to_string(facts.recordLength) +
                          " leaves no record to read");
    return std::make_unique<XbaseFeed>(facts, table, options, result, problems);
}

// memo may be null when the table has no memo file. The facts, and the memo file and cancel flag
// where given, must outlive the decoder.
std::unique_ptr<RecordDecoder> xbaseRecordDecoder(const TableFacts& facts, CheckSource* memo,
                                                  const std::atomic<bool>* cancel) {
    return std::make_unique<XbaseDecoder>(facts, memo, cancel);
}
