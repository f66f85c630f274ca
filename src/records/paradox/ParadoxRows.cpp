/*
 * Turns the data blocks of a Paradox table into batches of typed rows. paradoxRecordFeed reads the
 * header, tests password and sizes, and returns a feed that walks the linked blocks and appends
 * their raw records to a batch. The decoder then fills the batch's value slots from those bytes,
 * fetching longer blobs from the memo file. For an encrypted table the feed must be made before
 * the decoder, because making it sets the checksum that memo blocks need too. Both refer to the
 * TableFacts they are given, which must outlive them. A bad value is reported and left null; a
 * table that cannot be read throws EngineError.
 */
#include "paradox/ParadoxRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "BlockBitmap.h"
#include "ByteReader.h"
#include "CheckSource.h"
#include "CodePage.h"
#include "EngineError.h"
#include "RowDecoding.h"
#include "RowReader.h"
#include "SortableNumber.h"
#include "ValueChecks.h"
#include "WindowReader.h"
#include "paradox/ParadoxHeader.h"
#include "paradox/ParadoxPassword.h"
#include "paradox/ParadoxValue.h"

namespace {

constexpr std::uint64_t FirstBlockOffset = 0x0E;
constexpr std::uint64_t ChecksumOffset = 0x25;
constexpr std::uint64_t NewChecksumOffset = 0x5C;
constexpr std::uint32_t NewChecksumMarker = 0xFF00FF00;
// The furthest field read is the four-byte checksum at 0x5C, and 0x5C + 4 = 0x60, so a smaller
// buffer would cut it off.
constexpr std::size_t HeaderBytes = 0x60;
constexpr std::uint64_t BlockHeaderBytes = 6;
// A threshold, not a limit: the feed tests it before each block and adds whole blocks, so 2047
// records plus a block of 40 give a batch of 2087.
constexpr std::size_t BatchRecords = 2048;

constexpr std::uint8_t BcdDigits = 32;

// Blob fields: 0x0C memo, 0x0D binary, 0x0E formatted memo, 0x0F OLE, 0x10 graphic.
bool isBlob(std::uint8_t type) {
    return type >= 0x0C && type <= 0x10;
}

// Used both for the declared columns and for the decoding plan, so the two agree on a column's
// kind. A short that the column facts do not call ftSmallint, and an alpha without a size, are
// handed on as raw bytes.
ValueKind kindOf(const ColumnFacts& column) {
    switch (column.nativeType) {
        case ParadoxType::Alpha:
            return column.size == 0 ? ValueKind::Bytes : ValueKind::Text;
        case ParadoxType::Date:
            return ValueKind::Date;
        case ParadoxType::Short:
            return column.kind == ftSmallint ? ValueKind::Integer : ValueKind::Bytes;
        case ParadoxType::Long:
        case ParadoxType::AutoIncrement:
            return ValueKind::Integer;
        case ParadoxType::Money:
        case ParadoxType::Bcd:
            return ValueKind::Decimal;
        case ParadoxType::Number:
            return ValueKind::Double;
        case ParadoxType::Logical:
            return ValueKind::Boolean;
        case ParadoxType::Memo:
            return ValueKind::Text;
        case ParadoxType::Time:
            return ValueKind::Time;
        case ParadoxType::Timestamp:
            return ValueKind::Timestamp;
        default:
            return ValueKind::Bytes;
    }
}

// Where a column lies in the record and how its values are decoded.
struct ParadoxColumnDecoding {
    std::size_t offset = 0;
    std::size_t width = 0;
    ValueKind kind = ValueKind::Null;  // Null: past the record
    const ColumnFacts* facts = nullptr;
};

// Offsets are the running sum of the widths. With a record length of 20 and widths 10, 8 and 4,
// the third column would span 18 to 22 and becomes Null, as does every column after it, since the
// offset never goes back. Such columns keep their place in the plan because the decoder uses the
// index to find the value slot. The facts pointers refer into facts.columns, which must not be
// changed or freed meanwhile.
std::vector<ParadoxColumnDecoding> planColumns(const TableFacts& facts) {
    std::vector<ParadoxColumnDecoding> plan;
    std::size_t offset = 0;
    for (const ColumnFacts& column : facts.columns) {
        const std::size_t width =
            paradoxFieldWidth(column.nativeType, static_cast<std::uint8_t>(column.length));
        ParadoxColumnDecoding planned{offset, width, kindOf(column), &column};
        offset += width;
        if (offset > facts.recordLength)
            planned.kind = ValueKind::Null;
        plan.push_back(planned);
    }
    return plan;
}

// An empty value counts as all zero too; decodeValue relies on this before it looks at the first
// byte.
bool allZero(Bytes value) {
    return std::ranges::all_of(value, [](std::uint8_t byte) { return byte == 0; });
}

// Reads blobs out of a .mb file, one thread's worth.
class BlobReader {
public:
    BlobReader(CheckSource& file, std::optional<std::uint32_t> checksum)
        : m_file(file), m_checksum(checksum) {}

    // The blob a field's pointer names, of length bytes, into out; a fault and its code when
    // it cannot be read.
    Fault read(std::uint32_t offset, std::uint64_t length, std::vector<std::uint8_t>& out,
               std::string_view& code) {
        // The low byte of the pointer is a slot number and the rest is the block's place in the
        // file: 0x1203 means slot 3 of the block at 0x1200. A block at 0 would be the memo file's
        // own header.
        constexpr std::uint64_t MemoBlockSize = 4096;
        const std::uint64_t start = offset & ~std::uint64_t{0xFF};
        const std::uint32_t slot = offset & 0xFF;
        code = CheckCode::MemoBlock;
        if (start == 0) {
            code = CheckCode::MemoPointer;
            return "the blob pointer names the memo file's header";
        }
        if (start >= m_file.size()) {
            code = CheckCode::MemoOutside;
            return "the blob pointer names a block past the end of the file";
        }
        // Whole 256-byte parts from the block's start, for the cipher.
        std::array<std::uint8_t, 512> head{};
        // 512 bytes hold the whole slot table: the last slot, 63, starts at 12 + 63 * 5 = 327 and
        // ends before 332. Near the end of the file fewer bytes may come back, and the reader is
        // limited to those.
        const std::size_t got = m_file.read(start, head);
        if (m_checksum)
            paradoxDecipherMemoBlock(std::span(head).first(got - got % 256), *m_checksum);
        const ByteReader block{std::span<const std::uint8_t>(head).first(got)};
        std::uint64_t dataStart = 0;
        // Type 2 is a block with a single blob, marked by slot 0xFF, whose data follows a
        // nine-byte header. Type 3 is shared by up to 64 small blobs, found through five-byte slot
        // entries.
        if (block.u8(0) == 2 && slot == 0xFF) {
            if (block.u32(3) != length)
                return "the blob's block does not hold the length the record states";
            dataStart = 9;
        } else if (block.u8(0) == 3 && slot < 64) {
            const std::uint64_t entry = 12 + slot * 5;
            // The slot counts 16-byte units, and its last byte says how many bytes of the final
            // unit are used: 3 units and 8 bytes give (3 - 1) * 16 + 8 = 40. Zero units is refused
            // first, since the subtraction would wrap.
            const std::uint64_t rounded = block.u8(entry + 1);
            if (!block.ok() || rounded == 0 || (rounded - 1) * 16 + block.u8(entry + 4) != length)
                return "the blob's slot does not hold the length the record states";
            // The start is in 16-byte units as well. A start byte of 250 means offset 4000, where
            // a blob of 100 bytes would end at 4100, outside the 4096-byte block.
            dataStart = std::uint64_t{block.u8(entry)} * 16;
            if (dataStart + length > MemoBlockSize)
                return "the blob's slot lies outside its block";
        } else {
            return "the blob pointer names no blob";
        }
        // The reader is asked again because a slot's last byte is read after the earlier test. The
        // subtraction cannot wrap, as start was found to be below the file size.
        if (!block.ok() || dataStart + length > m_file.size() - start) {
            code = CheckCode::MemoLength;
            return "the blob runs past the end of the memo file";
        }
        // Tested before out is resized, so an overlong value costs no memory.
        if (length > MaxValueBytes) {
            code = RowCode::ValueTooLong;
            return "the blob is longer than a row keeps (256 MiB)";
        }
        // The file may have shrunk since its size was taken: a short read is no blob.
        if (!m_checksum) {
            out.resize(length);
            if (m_file.read(start + dataStart, out) != length)
                return shrunk(code);
            return nullptr;
        }
        // Enciphered in 256-byte parts from the block's start: read those the blob touches.
        const std::uint64_t span =
            std::min<std::uint64_t>((dataStart + length + 255) / 256 * 256, m_file.size() - start);
        // A blob of 40 bytes at 336 ends at 376, so 512 bytes are read, or fewer where the file
        // ends first. Reading from the block's start keeps the 256-byte parts aligned as the
        // cipher needs them.
        out.resize(span);
        const std::size_t read = m_file.read(start, out);
        if (read < dataStart + length)
            return shrunk(code);
        paradoxDecipherMemoBlock(std::span(out).first(read - read % 256), *m_checksum);
        // Deciphering needed the bytes before the blob; they are dropped now, and the resize cuts
        // the rest of the last part, so out holds exactly the blob.
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(dataStart));
        out.resize(length);
        return nullptr;
    }

private:
    static Fault shrunk(std::string_view& code) {
        code = CheckCode::MemoLength;
        return "the memo file ended before the blob";
    }

    CheckSource& m_file;
    std::optional<std::uint32_t> m_checksum;
};

// Decodes every column of the rows it takes from a batch. Blobs pass through the one m_blob
// buffer, so a decoder must not be used by two threads at once.
class ParadoxDecoder final : public RecordDecoder {
public:
    ParadoxDecoder(const TableFacts& facts, CheckSource* memo,
                   std::optional<std::uint32_t> checksum)
        : m_columns(planColumns(facts)), m_text(facts.codePage.name), m_names(facts.codePage) {
        // Without a memo file m_blobs stays empty. Blobs kept inside the record still decode; the
        // others are reported as MemoMissing.
        if (memo != nullptr)
            m_blobs.emplace(*memo, checksum);
    }

    void decode(RowBatch& batch) override {
        const std::size_t columns = m_columns.size();
        std::size_t row = batch.beginPart(columns);
        // Rows are taken one by one until the batch gives no more, and endPart gets the row after
        // the last one decoded. Values lie row by row: with 5 columns, column 2 of row 3 is slot 3
        // * 5 + 2 = 17.
        for (; batch.takeIntoPart(row); ++row) {
            const Bytes record = batch.record(row);
            for (std::size_t i = 0; i < columns; ++i) {
                const ParadoxColumnDecoding& column = m_columns[i];
                // The column reaches past the record, so taking its subspan would read outside the
                // record's bytes. Its slot is left untouched.
                if (column.kind == ValueKind::Null)
                    continue;
                decodeValue(batch, row * columns + i, row, column,
                            record.subspan(column.offset, column.width));
            }
        }
        batch.endPart(row);
    }

private:
    // Only reports. The slot must still be null when this is called, or be set back by the caller
    // as decodeExact does.
    void lose(RowBatch& batch, std::string_view code, std::size_t row,
              const ParadoxColumnDecoding& column, Bytes value, Fault fault) {
        batch.problems.add(code, batch.records[row], column.facts->name, value, fault);
    }

    void decodeValue(RowBatch& batch, std::size_t at, std::size_t row,
                     const ParadoxColumnDecoding& column, Bytes value) {
        FieldValue& field = batch.values[at];
        const std::uint8_t type = column.facts->nativeType;
        // The order of these tests matters. Blobs come first because their kind is Text or Bytes
        // like that of plain columns, and byte columns come before the zero test because zeros are
        // data there.
        if (isBlob(type)) {
            decodeBlob(batch, at, row, column, value);
            return;
        }
        if (column.kind == ValueKind::Bytes) {
            if (value.empty())
                return;  // a column of no width holds nothing
            // The view points at the record's own bytes without a copy, so those must stay in
            // place for as long as the value is used.
            field.kind = ValueKind::Bytes;
            field.text =
                std::string_view(reinterpret_cast<const char*>(value.data()), value.size());
            return;
        }
        if (type == ParadoxType::Alpha) {
            // The text ends at its first NUL; what follows is no part of it.
            const auto end = std::ranges::find(value, std::uint8_t{0});
            if (end == value.begin())
                return;  // blank: null
            m_text.putOrLose(
                batch, at, row, column.facts->name,
                trimmedText(value.first(static_cast<std::size_t>(end - value.begin()))), value);
            return;
        }
        // Zero bytes can mean blank because Paradox stores numbers with the sign bit turned over:
        // a short 0 is 80 00, not 00 00. Past this line the value has at least one byte, which the
        // logical case needs for value[0].
        if (allZero(value))
            return;  // blank
        switch (type) {
            case ParadoxType::Date:
                if (const Fault fault = paradoxDateFault(value)) {
                    lose(batch, CheckCode::BadDate, row, column, value, fault);
                } else {
                    field.kind = ValueKind::Date;
                    // The offset is in days. The timestamp below subtracts the same offset times
                    // MillisecondsPerDay, so dates and timestamps count from the same day.
                    field.integer = sortableInteger(bigEndianNumber(value), 4) - YearOneOffset;
                }
                return;
            case ParadoxType::Time:
                if (const Fault fault = paradoxTimeFault(value)) {
                    lose(batch, CheckCode::BadTime, row, column, value, fault);
                } else {
                    field.kind = ValueKind::Time;
                    field.integer = sortableInteger(bigEndianNumber(value), 4);
                }
                return;
            case ParadoxType::Timestamp:
                if (const Fault fault = paradoxTimestampFault(value)) {
                    lose(batch, CheckCode::BadTimestamp, row, column, value, fault);
                } else {
                    const double milliseconds = sortableDouble(bigEndianNumber(value));
                    field.kind = ValueKind::Timestamp;
                    // The stored double is rounded to the nearest whole millisecond before the
                    // offset is taken off in integers, so the large subtraction adds no rounding
                    // error.
                    field.integer = std::llround(milliseconds) -
                                    YearOneOffset * MillisecondsPerDay;
                }
                return;
            case ParadoxType::Logical:
                if (const Fault fault = paradoxLogicalFault(value[0])) {
                    lose(batch, CheckCode::BadLogical, row, column, value, fault);
                } else {
                    field.kind = ValueKind::Boolean;
                    field.integer = value[0] == 0x81 ? 1 : 0;
                }
                return;
            case ParadoxType::Short:
            case ParadoxType::Long:
            case ParadoxType::AutoIncrement:
                if (value.size() <= 8) {
                    field.kind = ValueKind::Integer;
                    // The width is passed along because the place of the sign bit depends on it:
                    // bit 15 in a two-byte short, bit 31 in a four-byte long.
                    field.integer = sortableInteger(bigEndianNumber(value),
                                                    static_cast<unsigned>(value.size()));
                }
                return;
            case ParadoxType::Number:
                if (value.size() == 8) {
                    const double number = sortableDouble(bigEndianNumber(value));
                    if (std::isfinite(number)) {
                        field.kind = ValueKind::Double;
                        field.real = number;
                    } else {
                        lose(batch, CheckCode::BadNumber, row, column, value,
                             "not a number: infinite or NaN");
                    }
                }
                return;
            case ParadoxType::Money:
            case ParadoxType::Bcd:
                decodeExact(batch, at, row, column, value);
                return;
            default:
                return;
        }
    }

    // Money (a double, written in its shortest exact form) and BCD (digits as stored).
    void decodeExact(RowBatch& batch, std::size_t at, std::size_t row,
                     const ParadoxColumnDecoding& column, Bytes value) {
        const auto text = paradoxValueText(column.facts->nativeType, value, m_names);
        // The text is written straight into the batch: room for the longest decimal is reserved,
        // then cut to what was used. shortenLast works on the latest text, so no other may be
        // added in between.
        char* room = batch.textRoom(at, ValueKind::Decimal, MaxDecimalText);
        const std::size_t length = text ? plainDecimal(*text, room) : 0;
        batch.shortenLast(length);
        if (length == 0) {
            // textRoom already marked the slot as Decimal, so a failed value has to be set back to
            // Null here, unlike in the other cases.
            batch.values[at].kind = ValueKind::Null;
            lose(batch, CheckCode::BadNumber, row, column, value,
                 column.facts->nativeType == ParadoxType::Bcd
                     ? "not a BCD number: a digit is no digit"
                     : "not a number: infinite or NaN");
        }
    }

    // A blob field is a leader followed by ten pointer bytes. In a field of 20 bytes the leader
    // has 10: a blob of length 7 is the first 7 bytes of the leader, while one of length 500 is
    // read from the memo file. Length 0 means null, whatever the offset says.
    void decodeBlob(RowBatch& batch, std::size_t at, std::size_t row,
                    const ParadoxColumnDecoding& column, Bytes value) {
        constexpr std::size_t PointerBytes = 10;
        if (value.size() < PointerBytes)
            return;
        const std::size_t leader = value.size() - PointerBytes;
        const ByteReader pointer(value.subspan(leader));
        const std::uint32_t offset = pointer.u32(0);
        const std::uint64_t length = pointer.u32(4);
        if (length == 0)
            return;
        Bytes blob;
        if (length <= leader) {
            blob = value.first(length);
        } else {
            if (!m_blobs) {
                lose(batch, CheckCode::MemoMissing, row, column, value.subspan(leader),
                     "the record points into a memo file that is not there");
                return;
            }
            std::string_view code;
            if (const Fault fault = m_blobs->read(offset, length, m_blob, code)) {
                // The problem shows the ten pointer bytes rather than the leader, as the pointer
                // is what failed.
                lose(batch, code, row, column, value.subspan(leader), fault);
                return;
            }
            blob = m_blob;
        }
        if (column.kind == ValueKind::Text) {
            if (trimmedNuls(blob).empty())
                return;  // blank: null
            // Trailing NULs are padding; an example shows the memo itself.
            m_text.putOrLose(batch, at, row, column.facts->name, trimmedNuls(blob), blob);
            // Text that needed no conversion may still be a view into m_blob, which the next blob
            // overwrites. Comparing the addresses finds that case, and the text is then copied
            // into the batch. Text from the leader lies in the record and can stay a view.
            if (batch.values[at].kind == ValueKind::Text && !blob.empty() &&
                batch.values[at].text.data() == reinterpret_cast<const char*>(m_blob.data()))
                batch.setText(at, ValueKind::Text, batch.values[at].text);
        } else {
            // Unlike plain byte columns this goes through setText, because the bytes may lie in
            // m_blob. Trailing NULs are kept, as they can be part of binary data.
            batch.setText(
                at, ValueKind::Bytes,
                std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
        }
    }

    std::vector<ParadoxColumnDecoding> m_columns;
    TextConverter m_text;
    NameDecoder m_names;
    std::optional<BlobReader> m_blobs;
    // Scratch space reused from blob to blob; nothing in a batch may point here once a value is
    // done.
    std::vector<std::uint8_t> m_blob;
};

class ParadoxFeed final : public RecordFeed {
public:
    // Needs facts.paradox to be set and the block size to be above zero; paradoxRecordFeed checks
    // both first. The initializers build on each other in declaration order: start, then block
    // count, then bitmap. A cut last block counts: 5120 bytes after the header in blocks of 4096
    // give (5120 + 4095) / 4096 = 2. A header length past the end of the file gives no blocks.
    ParadoxFeed(const TableFacts& facts, CheckSource& table, const RowReadOptions& options,
                ProblemList& problems, std::optional<std::uint32_t> checksum,
                std::uint64_t firstBlock)
        : m_facts(facts),
          m_reader(table, options.control),
          m_problems(problems),
          m_checksum(checksum),
          m_blockSize(facts.paradox->blockSize),
          m_start(std::min(facts.headerLength, table.size())),
          m_blocks((table.size() - m_start + m_blockSize - 1) / m_blockSize),
          m_visited(m_blocks + 1, ParadoxMaxBlockNumber + 1),
          m_number(firstBlock) {}

    // Appends whole blocks until the batch is large enough or the chain ends, and expects an empty
    // batch. A batch that ends the chain still returns true; the next call finds nothing and
    // returns false.
    bool fill(RowBatch& batch) override {
        const std::size_t length = m_facts.recordLength;
        batch.recordLength = length;
        while (m_number != 0 && batch.size() < BatchRecords) {
            // Must come before the claim below, which needs a number within the bitmap. Either
            // fault ends the walk, since the link to any further block is lost.
            if (m_number > m_blocks) {
                m_problems.addMany(CheckCode::BlockOutside, 1,
                                   "a block links to block " + std::to_string(m_number) +
                                       ", past the end of the file");
                m_number = 0;
                break;
            }
            // Each block can be claimed once, so a chain that loops ends here instead of yielding
            // the same records forever.
            if (!m_visited.claim(m_number, 1)) {
                m_problems.addMany(
                    CheckCode::BlockRevisited, 1,
                    "a block links back to block " + std::to_string(m_number) + ", already read");
                m_number = 0;
                break;
            }
            // Block numbers start at 1, leaving 0 to mark the end of the chain. With 4096-byte
            // blocks, block 3 starts 8192 bytes after the header.
            Bytes bytes = m_reader.bytes(m_start + (m_number - 1) * m_blockSize, m_blockSize);
            if (bytes.size() < BlockHeaderBytes) {
                m_number = 0;  // the file became shorter while it was read
                break;
            }
            if (m_checksum) {
                // The cipher works in place, so it gets a copy rather than the reader's window. It
                // also takes the block number, so the same bytes decipher differently in another
                // block.
                m_block.assign(bytes.begin(), bytes.end());
                m_block.resize(m_blockSize);  // a cut last block: what is there deciphers alike
                paradoxDecipherDataBlock(m_block, *m_checksum,
                                         static_cast<std::uint32_t>(m_number));
                bytes = m_block;
            }
            const ByteReader block(bytes);
            // The offset of the last record from the first, negative when the block is empty. With
            // 100-byte records in a 4096-byte block there is room for 40. An offset of 1900 means
            // 20 records; 1950 also gives 20 but is reported; 5000 would mean 51 and is reported
            // and held to 40.
            const std::int64_t last = block.i16(4);
            const std::uint64_t room = (m_blockSize - BlockHeaderBytes) / length;
            std::uint64_t records = 0;
            if (last >= 0) {
                records =
                    std::min<std::uint64_t>(static_cast<std::uint64_t>(last) / length + 1, room);
                if (static_cast<std::uint64_t>(last) % length != 0 ||
                    static_cast<std::uint64_t>(last) / length + 1 > room)
                    m_problems.addMany(CheckCode::BlockRecords, 1,
                                       "block " + std::to_string(m_number) +
                                           " states its last record where none can be");
            }
            // The file may end inside its last block: the records that are there are read.
            const std::uint64_t there =
                std::min<std::uint64_t>(records, (bytes.size() - BlockHeaderBytes) / length);
            if (there < records)
                m_problems.addMany(CheckCode::PartialBlock, 1,
                                   "the file ends inside block " + std::to_string(m_number) + ": " +
                                       std::to_string(records - there) +
                                       " of its records are cut off");
            records = there;
            const Bytes held = bytes.subspan(BlockHeaderBytes, records * length);
            // raw, records and deleted grow together, one entry or record length each, so a row's
            // index serves all three.
            batch.raw.insert(batch.raw.end(), held.begin(), held.end());
            for (std::uint64_t i = 0; i < records; ++i) {
                // Records are numbered from 1 in chain order, and the count runs on across
                // batches.
                batch.records.push_back(++m_read);
                batch.deleted.push_back(0);
            }
            // Read last, because the messages above name the current block by m_number.
            m_number = block.u16(0);
        }
        if (batch.records.empty()) {
            m_number = 0;
            // Compared once, when the chain is done; m_ended keeps a further call from reporting
            // it again. Records lost to a broken chain show up in this difference too.
            if (!m_ended && m_read != m_facts.recordCount)
                m_problems.addMany(CheckCode::RecordCount, 1,
                                   "the header states " + std::to_string(m_facts.recordCount) +
                                       " records, the blocks hold " + std::to_string(m_read));
            m_ended = true;
            return false;
        }
        return true;
    }

private:
    const TableFacts& m_facts;
    WindowReader m_reader;
    ProblemList& m_problems;
    std::optional<std::uint32_t> m_checksum;
    std::uint64_t m_blockSize;
    std::uint64_t m_start;
    std::uint64_t m_blocks;  // the last one perhaps cut short
    // Sized one above the block count because numbers start at 1.
    BlockBitmap m_visited;
    std::uint64_t m_number;
    std::uint64_t m_read = 0;
    bool m_ended = false;
    std::vector<std::uint8_t> m_block;
};

}  // namespace

std::vector<ValueColumn> paradoxValueColumns(const TableFacts& facts) {
    std::vector<ValueColumn> columns;
    for (const ColumnFacts& column : facts.columns) {
        ValueColumn value;
        value.kind = kindOf(column);
        // A key column is never declared nullable. Otherwise a column is nullable unless its rules
        // say outright that it is required.
        value.nullable = !column.key && column.rules->required != true;
        value.integerBytes = integerBytesFor(
            paradoxFieldWidth(column.nativeType, static_cast<std::uint8_t>(column.length)));
        if (column.nativeType == ParadoxType::Bcd) {
            value.precision = BcdDigits;
            value.scale = column.decimals;
        }
        columns.push_back(value);
    }
    return columns;
}

std::unique_ptr<RecordFeed> paradoxRecordFeed(const TableFacts& facts, CheckSource& table,
                                              const RowReadOptions& options, ProblemList& problems,
                                              std::optional<std::uint32_t>& checksum) {
    std::array<std::uint8_t, HeaderBytes> header{};
    const std::size_t got = table.read(0, header);
    const ByteReader reader{std::span<const std::uint8_t>(header).first(got)};
    // Needs the first 16 bytes of the file; the checksum fields are asked for only when the table
    // is encrypted, so a shorter header is no error otherwise.
    const std::uint64_t firstBlock = reader.u16(FirstBlockOffset);
    if (!reader.ok())
        throw EngineError("the table's header is cut short");
    if (facts.encrypted) {
        std::uint32_t stored = reader.u32(ChecksumOffset);
        if (stored == NewChecksumMarker)
            stored = reader.u32(NewChecksumOffset);
        if (!reader.ok())
            throw EngineError("the table's header is cut short");
        if (!options.control.password)
            throw EngineError(
                "the table is encrypted: its records cannot be read without the password");
        // The checksums are compared, not the passwords, and the same checksum is the key for the
        // data blocks and the memo blocks.
        if (paradoxPasswordChecksum(*options.control.password) != stored)
            throw EngineError("the password given is not the table's");
        checksum = stored;
    }
    // Missing Paradox facts become size 0 and fail the next test, so the feed can use
    // facts.paradox without asking.
    const std::uint64_t blockSize = facts.paradox ? facts.paradox->blockSize : 0;
    if (blockSize <= BlockHeaderBytes || blockSize > WindowBytes)
        throw EngineError("the block size " + std::to_string(blockSize) +
                          " leaves no room for records");
    // The feed divides by the record length, so it must not be 0. The upper bound ensures that
    // each block has room for at least one record.
    if (facts.recordLength == 0 || facts.recordLength > blockSize - BlockHeaderBytes)
        throw EngineError("the record size " + std::to_string(facts.recordLength) +
                          " leaves no record to read");
    return std::make_unique<ParadoxFeed>(facts, table, options, problems, checksum, firstBlock);
}

std::unique_ptr<RecordDecoder> paradoxRecordDecoder(const TableFacts& facts, CheckSource* memo,
                                                    std::optional<std::uint32_t> checksum) {
    return std::make_unique<ParadoxDecoder>(facts, memo, checksum);
}
