/*
 * Follows a table's chain of data blocks from the first block number in the header and checks the
 * values of each record it meets. checkParadox builds a ParadoxChecker, whose constructor reads
 * the header and throws EngineError where no record could be read at all: a header cut short, a
 * missing or wrong password, an unusable block or record size. After that, damage goes into the
 * shared ProblemList and the walk carries on as far as the links allow. run passes each block to
 * checkBlock, which deciphers it if need be and hands its records to checkRecord. The totals are
 * compared only once the walk is over, since the blocks add to them on the way.
 */
#include "paradox/ParadoxCheck.h"

#include <array>
#include <optional>
#include <string>

#include "BlockBitmap.h"
#include "ByteReader.h"
#include "CheckSource.h"
#include "EngineError.h"
#include "paradox/ParadoxHeader.h"
#include "paradox/ParadoxMemo.h"
#include "paradox/ParadoxPassword.h"
#include "ProblemList.h"
#include "ValueChecks.h"
#include "WindowReader.h"

namespace {

// Header fields the chain starts from (the header reader has checked the rest).
constexpr std::uint64_t FirstBlockOffset = 0x0E;
constexpr std::uint64_t LastBlockOffset = 0x10;
constexpr std::uint64_t ChecksumOffset = 0x25;
constexpr std::uint64_t NewChecksumOffset = 0x5C;
constexpr std::uint32_t NewChecksumMarker = 0xFF00FF00;
// Reaches just to the end of the last field wanted: the four bytes at 0x5C end at 0x60.
constexpr std::size_t HeaderBytes = 0x60;
// A data block: next and previous block numbers (0 for none), then the offset of its last
// record from the first (negative when the block holds none); records from 6.
constexpr std::uint64_t NextOffset = 0;
constexpr std::uint64_t PreviousOffset = 2;
constexpr std::uint64_t LastRecordOffset = 4;
constexpr std::uint64_t BlockHeaderBytes = 6;
constexpr std::uint8_t BcdType = 0x17;
constexpr std::size_t BcdWidth = 17;

// Other also takes in a known type at an unexpected width; such columns never enter the plan.
enum class ValueKind { Date, Time, Timestamp, Logical, Blob, Other };

// Where a column lies in the record and how its values are checked.
struct ParadoxColumnCheck {
    std::size_t offset = 0;
    std::size_t width = 0;
    ValueKind kind = ValueKind::Other;
    // Points into the caller's TableFacts, which must outlive the plan.
    const ColumnFacts* facts = nullptr;
};

// A value of a fixed-width type is checked only where the column has that width: a header may
// give a date column any length.
ValueKind kindOf(std::uint8_t type, std::size_t width) {
    switch (type) {
        case 0x02:
            return width == 4 ? ValueKind::Date : ValueKind::Other;
        case 0x14:
            return width == 4 ? ValueKind::Time : ValueKind::Other;
        case 0x15:
            return width == 8 ? ValueKind::Timestamp : ValueKind::Other;
        case 0x09:
            return width == 1 ? ValueKind::Logical : ValueKind::Other;
        // Blobs are taken at any width, as ParadoxMemo::check itself passes over a field too short
        // to hold a pointer.
        case 0x0C:
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10:
            return ValueKind::Blob;
        default:
            return ValueKind::Other;
    }
}

// Columns lie one after another, so each offset is the sum of the widths before it: widths 4, 8
// and 1 give offsets 0, 4 and 12.
std::vector<ParadoxColumnCheck> planColumns(const TableFacts& facts) {
    std::vector<ParadoxColumnCheck> plan;
    std::size_t offset = 0;
    for (const ColumnFacts& column : facts.columns) {
        // A BCD column takes 17 bytes of the record whatever length the header gives it; using
        // that length would shift every column after it.
        const std::size_t width = column.nativeType == BcdType ? BcdWidth : column.length;
        ParadoxColumnCheck planned{offset, width, kindOf(column.nativeType, width), &column};
        offset += width;
        // A column reaching past the record ends the plan, so that checkRecord can cut out every
        // planned value without a bounds check.
        if (offset > facts.recordLength)
            break;
        // Unchecked columns are dropped only here, after their width has been added to the offset.
        if (planned.kind != ValueKind::Other)
            plan.push_back(planned);
    }
    return plan;
}

std::string text(std::uint64_t number) {
    return std::to_string(number);
}

// Serves one run: the memo checker remembers which blobs were claimed, so a second run would
// report them as shared. The facts, table, control and problem list are held by reference and must
// outlive it.
class ParadoxChecker {
public:
    ParadoxChecker(const TableFacts& facts, CheckSource& table, CheckSource* memo,
                   const CheckControl& control, ProblemList& problems)
        : m_facts(facts),
          m_table(table),
          m_reader(table, control),
          m_problems(problems),
          m_columns(planColumns(facts)) {
        std::array<std::uint8_t, HeaderBytes> header{};
        const std::size_t got = table.read(0, header);
        // The view covers only the bytes really read, so a short file shows in ok() and its
        // missing fields are not taken for zeros.
        const ByteReader reader{std::span<const std::uint8_t>(header).first(got)};
        m_firstBlock = reader.u16(FirstBlockOffset);
        m_lastBlock = reader.u16(LastBlockOffset);
        if (!reader.ok())
            throw EngineError("The table's header is cut short");
        if (facts.encrypted) {
            // 4.x and later keep a marker where 3.x keep the checksum, and it further on.
            std::uint32_t checksum = reader.u32(ChecksumOffset);
            if (checksum == NewChecksumMarker)
                checksum = reader.u32(NewChecksumOffset);
            if (!reader.ok())
                throw EngineError("The table's header is cut short");
            if (!control.password)
                throw EngineError(
                    "The table is encrypted: its records cannot be checked without the "
                    "password");
            // Compared before any block is deciphered: a wrong password would turn sound records
            // into noise, reported as damage.
            if (paradoxPasswordChecksum(*control.password) != checksum)
                throw EngineError("The password given is not the table's");
            m_checksum = checksum;
        }
        // Built only now because it needs the checksum, which is known once the password has been
        // accepted.
        m_memo.emplace(memo, m_checksum, problems);
        m_blockSize = facts.paradox ? facts.paradox->blockSize : 0;
        // The upper bound is the most WindowReader::bytes may be asked for at once. Facts without
        // a Paradox part give size 0 and are refused here too.
        if (m_blockSize <= BlockHeaderBytes || m_blockSize > WindowBytes)
            throw EngineError("The header gives the table blocks of " + groupedNumber(m_blockSize) +
                              " bytes, which leave no room for records");
        // checkBlock divides by the record length.
        if (facts.recordLength == 0)
            throw EngineError("The header gives records a size of 0 bytes: no record can be read");
    }

    void run(CheckResult& result) {
        const std::uint64_t size = m_table.size();
        // In a file shorter than its header, start becomes the file's size, so that size - start
        // gives 0 blocks and does not wrap around.
        const std::uint64_t start = std::min(m_facts.headerLength, size);
        // With a 2048-byte header and 4096-byte blocks, a file of 10340 bytes holds 2 whole blocks
        // and 100 bytes of a third.
        const std::uint64_t blocks = (size - start) / m_blockSize;
        if ((size - start) % m_blockSize != 0)
            m_problems.addMany(CheckCode::PartialBlock, 1,
                               "the file ends " + text((size - start) % m_blockSize) +
                                   " bytes into a data block");
        if (m_facts.paradox && m_facts.paradox->blocksUsed != blocks)
            m_problems.addMany(CheckCode::BlockCount, 1,
                               "the header states " + text(m_facts.paradox->blocksUsed) +
                                   " data blocks, the file holds " + text(blocks));

        // Block numbers count from 1, so one place more lets each number be its own index.
        BlockBitmap visited(blocks + 1, ParadoxMaxBlockNumber + 1);
        std::uint64_t reached = 0;
        std::uint64_t previous = 0;
        std::uint64_t number = m_firstBlock;
        while (number != 0) {
            if (number > blocks) {
                m_problems.addMany(CheckCode::BlockOutside, 1,
                                   "block " + text(previous) + " links to block " +
                                       text(number) + ", past the " + text(blocks) +
                                       " in the file");
                break;
            }
            // Without this a chain that loops would never end.
            if (!visited.claim(number, 1)) {
                m_problems.addMany(CheckCode::BlockRevisited, 1,
                                   "block " + text(previous) + " links back to block " +
                                       text(number) + ", already read");
                break;
            }
            ++reached;
            const std::uint64_t next = checkBlock(number, previous, start, result);
            previous = number;
            number = next;
        }
        // After a broken link, previous is the last block read, so a chain cut short is reported
        // here as well unless it stopped at the block the header names. A chain with no block read
        // is not compared.
        if (previous != m_lastBlock && previous != 0)
            m_problems.addMany(CheckCode::BlockLink, 1,
                               "the chain ends at block " + text(previous) +
                                   ", the header names block " + text(m_lastBlock) +
                                   " as the last");
        if (reached < blocks)
            m_problems.addMany(CheckCode::BlockUnreached, blocks - reached,
                               text(blocks - reached) + " of the file's " + text(blocks) +
                                   " data blocks are not in the chain");
        if (result.recordsRead != m_facts.recordCount)
            m_problems.addMany(CheckCode::RecordCount, 1,
                               "the header states " + text(m_facts.recordCount) +
                                   " records, the blocks hold " + text(result.recordsRead));
    }

private:
    // Checks one block and its records; returns the block it links to.
    std::uint64_t checkBlock(std::uint64_t number, std::uint64_t previous, std::uint64_t start,
                             CheckResult& result) {
        // Block 1 lies right after the header: with start 2048 and 4096-byte blocks, block 3 is at
        // 10240. The number must not be 0, which run sees to.
        Bytes bytes = m_reader.bytes(start + (number - 1) * m_blockSize, m_blockSize);
        if (bytes.size() < m_blockSize)
            return 0;  // the file became shorter while it was read
        if (m_checksum) {
            // Deciphering works in place and the window is read-only, hence the copy; the block's
            // number goes into the cipher.
            m_block.assign(bytes.begin(), bytes.end());
            paradoxDecipherDataBlock(m_block, *m_checksum, static_cast<std::uint32_t>(number));
            bytes = m_block;
        }
        ByteReader block(bytes);
        const std::uint64_t next = block.u16(NextOffset);
        const std::uint64_t linkedBack = block.u16(PreviousOffset);
        const std::int64_t lastRecord = block.i16(LastRecordOffset);
        // The first block is checked with previous 0, so its own back link must be 0.
        if (linkedBack != previous)
            m_problems.addMany(CheckCode::BlockLink, 1,
                               "block " + text(number) + " links back to block " +
                                   text(linkedBack) + ", but block " + text(previous) +
                                   " leads to it");
        const std::uint64_t recordLength = m_facts.recordLength;
        const std::uint64_t room = (m_blockSize - BlockHeaderBytes) / recordLength;
        std::uint64_t records = 0;
        if (lastRecord >= 0) {
            // The offset is that of the last record's start, hence the 1 added. With 100-byte
            // records in a 2048-byte block there is room for 20: offset 1900 gives 20 records,
            // 1950 is reported for its remainder, and 2000 would give 21 and is cut to 20.
            records = static_cast<std::uint64_t>(lastRecord) / recordLength + 1;
            if (static_cast<std::uint64_t>(lastRecord) % recordLength != 0 || records > room) {
                m_problems.addMany(CheckCode::BlockRecords, 1,
                                   "block " + text(number) + " states its last record at " +
                                       text(static_cast<std::uint64_t>(lastRecord)) +
                                       ", not a record's place within the block");
                records = std::min(records, room);
            }
        }
        for (std::uint64_t i = 0; i < records; ++i) {
            const Bytes record = bytes.subspan(BlockHeaderBytes + i * recordLength, recordLength);
            // Records are numbered from 1 in chain order, across blocks, which need not be their
            // order in the file.
            checkRecord(++result.recordsRead, record);
        }
        // Returned even when the block had faults, so that one bad block does not hide those after
        // it.
        return next;
    }

    void checkRecord(std::uint64_t number, Bytes record) {
        for (const ParadoxColumnCheck& column : m_columns) {
            const Bytes value = record.subspan(column.offset, column.width);
            Fault fault = nullptr;
            std::string_view code;
            switch (column.kind) {
                case ValueKind::Date:
                    fault = paradoxDateFault(value);
                    code = CheckCode::BadDate;
                    break;
                case ValueKind::Time:
                    fault = paradoxTimeFault(value);
                    code = CheckCode::BadTime;
                    break;
                case ValueKind::Timestamp:
                    fault = paradoxTimestampFault(value);
                    code = CheckCode::BadTimestamp;
                    break;
                case ValueKind::Logical:
                    // kindOf gives Logical only to columns one byte wide, so there is a first byte
                    // to read.
                    fault = paradoxLogicalFault(value[0]);
                    code = CheckCode::BadLogical;
                    break;
                case ValueKind::Blob:
                    // The memo checker reports its own problems; fault stays null and nothing is
                    // added twice.
                    m_memo->check(value, number, column.facts->name);
                    break;
                case ValueKind::Other:
                    break;
            }
            if (fault != nullptr)
                m_problems.add(code, number, column.facts->name, value, fault);
        }
    }

    const TableFacts& m_facts;
    CheckSource& m_table;
    WindowReader m_reader;
    ProblemList& m_problems;
    std::vector<ParadoxColumnCheck> m_columns;
    // Set only for an encrypted table; its presence is what makes checkBlock decipher.
    std::optional<std::uint32_t> m_checksum;
    std::optional<ParadoxMemo> m_memo;
    std::vector<std::uint8_t> m_block;  // a deciphered copy
    std::uint64_t m_blockSize = 0;
    std::uint64_t m_firstBlock = 0;
    std::uint64_t m_lastBlock = 0;
};

}  // namespace

// memo may be null: a blob that needs the memo file is then reported as missing it, and the rest
// of the check goes on.
CheckResult checkParadox(const TableFacts& facts, CheckSource& table, CheckSource* memo,
                         const CheckControl& control) {
    CheckResult result;
    result.recordsStated = facts.recordCount;
    ProblemList problems;
    ParadoxChecker checker(facts, table, memo, control, problems);
    checker.run(result);
    // The chain may end before the last byte of the file, so the end is reported explicitly.
    if (control.progress)
        control.progress(table.size(), table.size());
    result.problems = problems.take();
    return result;
}
