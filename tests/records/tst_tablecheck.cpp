// The deep check on byte-built tables, one fault each: the single values of every kind, the
// records of xBase tables and their memo files, the block chain of Paradox tables and their
// blobs, and the control a caller has over a check.
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "CheckFixture.h"
#include "CheckJson.h"
#include "CheckSource.h"
#include "CheckText.h"
#include "DbfBuilder.h"
#include "EngineError.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxPassword.h"
#include "ValueChecks.h"
#include "WindowReader.h"

// The largest single allocation since the last reset: a check's memory must not follow the
// size its input claims.
namespace {
// Raised by the replaced operator new below and set back to 0 by hugeParadoxFileKeepsMemoryFlat()
// just before its check. It is atomic because allocations may come from more than one thread at a
// time.
std::atomic<std::size_t> largestAllocation{0};
}  // namespace

// Replaces the program's global operator new, so allocations made by the checked code pass through
// it too, and the standard array form forwards here. The size is recorded before malloc runs, so a
// huge request that then fails still counts.
void* operator new(std::size_t size) {
    std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
    // A failed exchange loads the current maximum into seen, and the condition is tested again. If
    // one thread stores 300 while another tries 100, the second sees 300 and stops, so the value
    // can't sink between two resets.
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
    // malloc(0) may return null, which operator new must not do on success, so an empty request
    // asks for one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete have to be
// replaced along with it and hand the block to free.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
// The compiler may call this form when it knows the object's size. The size isn't needed, as free
// finds the block by its address.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// Copies the bytes, so the result stays valid after the vector is gone. Callers pass the temporary
// that build() returns.
QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

Bytes span(const QByteArray& bytes) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                 static_cast<std::size_t>(bytes.size()));
}

// Overwrites as many bytes as part holds, so the length stays the same while part fits before the
// end; a part running over the end would make the array longer. A string literal given as part
// ends at its first NUL, so bytes with NULs inside must come with an explicit length.
void put(QByteArray& bytes, qsizetype offset, const QByteArray& part) {
    bytes.replace(offset, part.size(), part);
}

// Low byte first, whatever the byte order of the machine: the cast to char keeps the low 8 bits of
// each shifted value. 600 is 0x258 and becomes 58 02 00 00.
QByteArray little32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// The same as little32() with the high byte first: 8 becomes 00 00 00 08.
QByteArray big32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * (3 - i)));
    return bytes;
}

// The value widens to 32 bits and the first two bytes are its low half: 512 becomes 00 02.
QByteArray little16(std::uint16_t value) {
    return little32(value).left(2);
}

// A Paradox integer: high byte first, sign bit set for 0 and above.
QByteArray paradoxLong(std::int32_t value) {
    // Flipping the sign bit makes the stored bytes sort in the order of the numbers: -5 becomes 7F
    // FF FF FB and 0 becomes 80 00 00 00. Zero is therefore not four NUL bytes; those are what the
    // value tests use for an empty field.
    return big32(static_cast<std::uint32_t>(value) ^ 0x80000000U);
}

// A Paradox timestamp: a double high byte first, sign bit flipped for 0 and above.
QByteArray paradoxDouble(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The shift binds tighter than the or, so a value of 0 or above gets its top bit set. A
    // negative one has all its bits flipped, which puts larger magnitudes lower: 1.0 becomes BF F0
    // and zeros, -1.0 becomes 40 0F and then FF bytes.
    bits = value >= 0 ? bits | std::uint64_t{1} << 63 : ~bits;
    return big32(static_cast<std::uint32_t>(bits >> 32)) + big32(static_cast<std::uint32_t>(bits));
}

// --- xBase -----------------------------------------------------------------------------------

// NAME C(10), AMOUNT N(8,2), BORN D, OK L: 28 bytes a record with its flag.
constexpr qsizetype DbfRecordLength = 28;

// Returns the builder rather than its bytes, so a test can still add records, state another record
// count or append a trailer before build(). The second record holds a blank date and a '?'
// logical, both of which count as sound.
DbfBuilder plainTable() {
    DbfBuilder builder;
    builder.field("NAME", 'C', 10).field("AMOUNT", 'N', 8, 2).field("BORN", 'D', 8).field(
        "OK", 'L', 1);
    builder.addRecord("Alice        12.5019991231T").addRecord("Bob          -3.00        ?");
    return builder;
}

// Gives the position of the record's deletion flag, with record counted from 0. From there NAME
// starts at 1, AMOUNT at 11, BORN at 19 and OK at 27, the offsets the tests add. It holds for
// tables with the fields of plainTable(), however many records they have.
qsizetype recordOffset(const DbfBuilder& builder, int record) {
    return static_cast<qsizetype>(builder.headerBytes()) + record * DbfRecordLength;
}

// A table with one value changed: record (0-based), offset in it (past the flag), bytes.
QByteArray withValue(int record, qsizetype offset, const QByteArray& value) {
    // The offset counts from the record's first byte, so 0 replaces the deletion flag itself and
    // 11 the start of AMOUNT. The value should have the full width of its field, or the rest of
    // the old value stays behind it.
    const DbfBuilder builder = plainTable();
    QByteArray bytes = bytesOf(builder.build());
    put(bytes, recordOffset(builder, record) + offset, value);
    return bytes;
}

// NAME C(10), NOTE M(10): memo pointers in ASCII.
QByteArray memoTable(std::uint8_t version, const QList<QByteArray>& pointers) {
    DbfBuilder builder;
    builder.version(version).field("NAME", 'C', 10).field("NOTE", 'M', 10);
    // A pointer is set to the right in its ten bytes, so "1" becomes nine blanks and a 1. An empty
    // pointer becomes ten blanks, a record without a memo.
    for (const QByteArray& pointer : pointers)
        builder.addRecord("memo      " + pointer.rightJustified(10, ' ').toStdString());
    return bytesOf(builder.build());
}

QByteArray padded(QByteArray bytes, qsizetype blockSize) {
    // The outer remainder keeps a length that is already a multiple unchanged: 512 bytes in blocks
    // of 512 get 0 more, where the inner difference alone would add a whole block. 20 bytes get
    // 492. An empty array stays empty.
    bytes.append(QByteArray((blockSize - bytes.size() % blockSize) % blockSize, '\0'));
    return bytes;
}

// dBASE III: 512-byte blocks, each text ending with two end marks.
QByteArray dbt3(const QList<QByteArray>& texts) {
    // The header block starts with the number of the next free block, here 1 plus the number of
    // texts, and the texts start at block 1. This numbering holds while a text and its two marks
    // fit in 512 bytes, that is up to 510 bytes of text; a longer one would push the later texts
    // to higher blocks.
    QByteArray memo = padded(little32(1 + static_cast<std::uint32_t>(texts.size())), 512);
    for (const QByteArray& text : texts) memo += padded(text + "\x1A\x1A", 512);
    return memo;
}

// dBASE IV: FF FF 08 00 and the length with those 8 bytes before each text.
QByteArray dbt4(const QList<QByteArray>& blocks) {
    // Filling up to 20 bytes first places the block size, 512, at offset 20 of the header. The
    // second padding then completes the header block, so the first entry of blocks lies at block
    // 1.
    QByteArray header = padded(little32(1 + static_cast<std::uint32_t>(blocks.size())), 20);
    header += little16(512);
    QByteArray memo = padded(header, 512);
    // Entries go in as they are, with no mark or length added, so a test can pass a damaged block
    // or the tail of a longer one. An entry over 512 bytes takes several blocks.
    for (const QByteArray& block : blocks) memo += padded(block, 512);
    return memo;
}

QByteArray dbt4Block(const QByteArray& text) {
    // The mark contains a NUL, so its length of 4 has to be given; as a plain literal it would end
    // after three bytes. The stated length counts the 8 bytes before the text: "first" gives 13.
    return QByteArray("\xFF\xFF\x08\x00", 4) + little32(8 + static_cast<std::uint32_t>(text.size())) +
           text;
}

// FoxPro: 64-byte blocks, the first data block is 8; type and length high bytes first.
QByteArray fpt(const QList<QByteArray>& blocks, std::uint16_t blockSize = 64) {
    // The header holds the next free block in its first four bytes, two zero bytes, then the block
    // size at offset 6 with the high byte first. Padded to 512 bytes it fills 8 blocks of 64,
    // which is why the first entry has number 8.
    QByteArray header = big32(8 + static_cast<std::uint32_t>(blocks.size())) + QByteArray(2, '\0');
    header += static_cast<char>(blockSize >> 8);
    header += static_cast<char>(blockSize & 0xFF);
    QByteArray memo = padded(header, 512);
    // Blocks are laid out 64 bytes apart whatever blockSize says, so that argument changes what
    // the header states and nothing else.
    for (const QByteArray& block : blocks) memo += padded(block, 64);
    return memo;
}

// A length of 0 stands for the real length of the text. Any other value is written as it is, so a
// block can claim more than it holds, such as 5000 bytes for "first".
QByteArray fptBlock(std::uint32_t type, const QByteArray& text, std::uint32_t length = 0) {
    return big32(type) + big32(length != 0 ? length : static_cast<std::uint32_t>(text.size())) +
           text;
}

// NAME V(10) nullable, WHEN T nullable, _NullFlags: bits NAME length 0, NAME null 1, WHEN null 2.
QByteArray visualFoxProTable(const QByteArray& name, std::uint8_t flags, const QByteArray& when) {
    DbfBuilder builder;
    // The name is filled to ten bytes and when has to be exactly eight, or the flags byte behind
    // them moves. With the length bit set, the tenth byte of NAME is the number of bytes in use:
    // "abc", six blanks and 03 is a value of three bytes.
    builder.version(DbfBuilder::VisualFoxProVarchar)
        .field("NAME", 'V', 10, 0, DbfBuilder::Nullable)
        .field("WHEN", 'T', 8, 0, DbfBuilder::Nullable)
        .field("_NullFlags", '0', 1, 0, DbfBuilder::SystemColumn | DbfBuilder::BinaryColumn);
    builder.addRecord((name.leftJustified(10, ' ') + when + QByteArray(1, static_cast<char>(flags)))
                          .toStdString());
    return bytesOf(builder.build());
}

// 66 nullable C(1) columns (bits 0-65), then NAME V(10) nullable (length bit 66, null bit 67)
// and WHEN T nullable (null bit 68): _NullFlags takes 9 bytes, given here in full.
QByteArray wideVisualFoxProTable(const QByteArray& name, const QByteArray& flags,
                                 const QByteArray& when) {
    DbfBuilder builder;
    builder.version(DbfBuilder::VisualFoxProVarchar);
    // Each of these columns takes one bit, which pushes the bits of NAME and WHEN past the 64th.
    // Code that keeps the flags in a single 64-bit word would miss them.
    for (int i = 0; i < 66; ++i)
        builder.field("C" + std::to_string(i), 'C', 1, 0, DbfBuilder::Nullable);
    builder.field("NAME", 'V', 10, 0, DbfBuilder::Nullable)
        .field("WHEN", 'T', 8, 0, DbfBuilder::Nullable)
        .field("_NullFlags", '0', 9, 0, DbfBuilder::SystemColumn | DbfBuilder::BinaryColumn);
    // flags must be nine bytes, as nullFlags() makes them: 69 bits are in use and the last three
    // of the 72 belong to no column.
    builder.addRecord((QByteArray(66, 'x') + name.leftJustified(10, ' ') + when + flags)
                          .toStdString());
    return bytesOf(builder.build());
}

// Nine _NullFlags bytes with the given bits set.
QByteArray nullFlags(std::initializer_list<int> bits) {
    QByteArray flags(9, '\0');
    // Bits are numbered from the lowest bit of the first byte: 66 falls in byte 8 with mask 0x04,
    // 68 in the same byte with 0x10. A bit number has to lie in 0 to 71 to stay inside the nine
    // bytes.
    for (const int bit : bits) flags[bit / 8] = static_cast<char>(flags[bit / 8] | 1 << (bit % 8));
    return flags;
}

// A Julian day number and the milliseconds since midnight, each low byte first. Day 2451545 with
// 43,200,000 ms is noon on 1 January 2000.
QByteArray foxDateTime(std::uint32_t julianDay, std::uint32_t milliseconds) {
    return little32(julianDay) + little32(milliseconds);
}

// A dBASE level 7 timestamp: a double high byte first, as it is.
QByteArray dbase7Timestamp(double milliseconds) {
    // Unlike paradoxDouble(), it leaves the sign bit alone. The tests build the argument as days
    // times 86,400,000, so 737475.5 days is noon of day 737475.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &milliseconds, sizeof bits);
    return big32(static_cast<std::uint32_t>(bits >> 32)) + big32(static_cast<std::uint32_t>(bits));
}

// dBASE level 7: NAME C(10), WHEN @; one record.
QByteArray level7Table(const QByteArray& when) {
    DbfBuilder builder;
    builder.version(DbfBuilder::Level7).field("NAME", 'C', 10).field("WHEN", '@', 8);
    // when has to be exactly eight bytes to fill the WHEN field; the tests pass either a timestamp
    // or the eight letters of "garbage!".
    builder.addRecord(("Alice     " + when).toStdString());
    return bytesOf(builder.build());
}

// --- Paradox ---------------------------------------------------------------------------------

// NAME A(10), BORN date, AT time, OK logical, WHEN timestamp: 27 bytes a record; three data
// blocks of 1 KiB.
constexpr qsizetype ParadoxRecordSize = 27;
// paradoxTable() and backwardChain() step through the built bytes by this size, so it has to agree
// with the block size they ask of dataBlocks().
constexpr qsizetype ParadoxBlockSize = 1024;

// What paradoxTable() writes for one data block: the two links and the offset of the last record,
// 16 bits each, then the records. The fields aren't checked against each other, which is what lets
// a test describe a damaged chain.
struct Block {
    // Blocks are numbered from 1, so 0 means that none follows; the same holds for previous at the
    // start of the chain.
    std::uint16_t next;
    std::uint16_t previous;
    int records;
    std::int16_t lastRecord = 0;  // overrides the offset of the last record when not 0
};

// The parts add up to 10 + 4 + 4 + 1 + 8 = 27 bytes, the ParadoxRecordSize that the offsets rely
// on. The defaults are sound values: day 730000, one in the morning, true, and midnight of the
// same day, so a test replaces just the value it wants faulty.
QByteArray paradoxRecord(const QByteArray& born = paradoxLong(730000),
                         const QByteArray& at = paradoxLong(3600000), char ok = '\x81',
                         const QByteArray& when = paradoxDouble(730000.0 * 86400000)) {
    return QByteArray("name").leftJustified(10, '\0') + born + at + QByteArray(1, ok) + when;
}

// The chain 1 -> 2 -> 3 holding 2, 1 and 0 records unless blocks says otherwise; record, when
// given, is the first record of block 1.
QByteArray paradoxTable(const QList<Block>& blocks = {{2, 0, 2}, {3, 1, 1}, {0, 2, 0}},
                        std::uint32_t recordCount = 3, const QByteArray& record = {}) {
    ParadoxBuilder builder;
    builder.field(ParadoxBuilder::Alpha, 10, "NAME")
        .field(ParadoxBuilder::Date, 4, "BORN")
        .field(ParadoxBuilder::Time, 4, "AT")
        .field(ParadoxBuilder::Logical, 1, "OK")
        .field(ParadoxBuilder::Timestamp, 8, "WHEN")
        .dataBlocks(static_cast<std::uint16_t>(blocks.size()), 1)
        .recordCount(recordCount);
    // The builder supplies the header and room for the blocks; the links and records are then
    // written over it at fixed offsets. recordCount goes into the header independently of the
    // records in blocks, so the two can be made to disagree.
    QByteArray bytes = bytesOf(builder.build());
    const auto header = static_cast<qsizetype>(builder.headerLength());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        const qsizetype at = header + i * ParadoxBlockSize;
        // The field holds the offset of the last record, not a count: two records give 27, one
        // gives 0, and none gives -27, stored as 0xFFE5, where the negative value marks an empty
        // block. Since 0 means no override, lastRecord can't force an offset of 0, though a block
        // with one record has it anyway.
        const auto last = block.lastRecord != 0
                              ? block.lastRecord
                              : static_cast<std::int16_t>((block.records - 1) * ParadoxRecordSize);
        put(bytes, at, little16(block.next) + little16(block.previous) +
                           little16(static_cast<std::uint16_t>(last)));
        // Records start after the block's 6 header bytes. Their number comes from records even
        // when lastRecord overrides the stated offset, so the block can hold one record and claim
        // another end.
        for (int r = 0; r < block.records; ++r)
            put(bytes, at + 6 + r * ParadoxRecordSize,
                i == 0 && r == 0 && !record.isEmpty() ? record : paradoxRecord());
    }
    return bytes;
}

// A validity-check file with no rules, as Paradox 3 writes it, for a table changed changeCount
// times (header byte 0x2E).
QByteArray valFile(std::uint8_t changeCount) {
    // The first byte is compared with byte 0x2E of the table's header, which companionsOutOfStep()
    // sets to 5: valFile(5) is in step and valFile(4) is stale.
    QByteArray val(0x35, '\0');
    val[0] = static_cast<char>(changeCount);
    val[1] = '\x01';  // version
    return val;
}

// A single-field index over NAME of paradoxTable() (which has no key: a row locator follows the
// indexed field), holding keys keys.
// A secondary index on NAME holding `keys` keys; type 5 is kept up to date with the table, 3 is
// rebuilt only when next used.
QByteArray nameIndex(std::uint32_t keys, std::uint8_t type = 5) {
    // The number of keys goes into the header by recordCount() and no index entries are written
    // here, so the tests that use it compare stated counts.
    ParadoxBuilder index;
    index.fileType(type)
        .field(ParadoxBuilder::Alpha, 10, "NAME")
        .field(ParadoxBuilder::Long, 4, "Tup No")
        .field(ParadoxBuilder::Short, 2, "Blk Num")
        .field(ParadoxBuilder::Short, 2, "Tup Offset")
        .keyFieldCount(4)
        .recordCount(keys);
    return bytesOf(index.build());
}

// The tree half of nameIndex().
QByteArray nameIndexTree() {
    return bytesOf(ParadoxBuilder().fileType(4).field(ParadoxBuilder::Alpha, 10, "").build());
}

// NAME A(10), NOTE memo with a leader of 5: records point into T.MB.
QByteArray blobTable(const QList<QByteArray>& pointers) {
    // A record takes 25 bytes: 10 for NAME and 15 for NOTE, which are the 5 leader bytes and a
    // 10-byte pointer from blobPointer().
    ParadoxBuilder builder;
    builder.field(ParadoxBuilder::Alpha, 10, "NAME")
        .field(ParadoxBuilder::Memo, 15, "NOTE")
        .dataBlocks(1, 1)
        .recordCount(static_cast<std::uint32_t>(pointers.size()));
    QByteArray bytes = bytesOf(builder.build());
    const auto at = static_cast<qsizetype>(builder.headerLength());
    // A single block with no neighbours, so both links are 0. The last record's offset is the
    // record count less one times 25. After the 6 header bytes a 1 KiB block has room for 40 such
    // records.
    put(bytes, at,
        little16(0) + little16(0) +
            little16(static_cast<std::uint16_t>((pointers.size() - 1) * 25)));
    // Filling "name" with NULs to 15 bytes covers NAME and the empty leader at once, so the
    // pointer lands at offset 15 of the record.
    for (qsizetype r = 0; r < pointers.size(); ++r)
        put(bytes, at + 6 + r * 25, QByteArray("name").leftJustified(15, '\0') + pointers[r]);
    return bytes;
}

// offset, length, modification number.
QByteArray blobPointer(std::uint32_t offset, std::uint32_t length) {
    // The low byte of offset selects a slot within the block and the rest is the block's position.
    // 4096 | 0xFF points at the block at byte 4096, with 0xFF saying that the blob has the block
    // to itself.
    return little32(offset) + little32(length) + little16(1);
}

// A header block, then one block holding a single blob of length bytes.
QByteArray memoFile(std::uint32_t length, std::uint32_t stated = 0) {
    QByteArray memo(4096, '\0');
    // The blob's head takes 9 bytes: type 2, the block's size in units of 4 KiB, the blob's length
    // and its modification number. The text starts at 4096 + 9, the sum everyPrefix_data() relies
    // on. stated replaces the length in the head and not the text; 0 leaves the true length.
    QByteArray block = QByteArray(1, '\x02') + little16(1) +
                       little32(stated != 0 ? stated : length) + little16(1) +
                       QByteArray(static_cast<qsizetype>(length), 'x');
    return memo + padded(block, 4096);
}

// Bytes in memory, counting what is read; once the count passes cancelAfter, sets cancel.
class CountingSource final : public CheckSource {
public:
    explicit CountingSource(const QByteArray& bytes) : m_bytes(span(bytes)) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    // The count adds up what each read delivers, so a range read twice counts twice and the total
    // can exceed size(). The flag is set after the data has been copied, and the read still
    // succeeds: stopping is left to the caller, which has to look at the flag.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        const std::size_t got = m_bytes.read(offset, out);
        bytesRead += got;
        if (cancel != nullptr && bytesRead > cancelAfter)
            cancel->store(true);
        return got;
    }

    std::uint64_t bytesRead = 0;
    // Null leaves the source a plain counter. The flag belongs to the test and has to outlive the
    // check.
    std::atomic<bool>* cancel = nullptr;
    std::uint64_t cancelAfter = 0;

private:
    MemorySource m_bytes;
};

// A file of size bytes that holds zeros except where bytes were put; counts what is read.
class SparseSource final : public CheckSource {
public:
    explicit SparseSource(std::uint64_t size) : m_size(size) {}
    // A second part at the same offset replaces the first. Where parts at different offsets
    // overlap, the one that starts later wins, as read() lays them out in offset order.
    void put(std::uint64_t offset, const QByteArray& bytes) { m_parts[offset] = bytes; }
    std::uint64_t size() const override { return m_size; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // The inner minimum keeps the subtraction from wrapping when offset lies past the end; the
        // result is then 0 bytes. With a size of 100, a read of 32 bytes at 90 delivers 10.
        const std::size_t got = static_cast<std::size_t>(
            std::min<std::uint64_t>(out.size(), m_size - std::min(offset, m_size)));
        std::fill_n(out.begin(), got, std::uint8_t{0});
        // Copies the bytes of each part that fall in the range read. With a 512-byte part at 0, a
        // read of 100 bytes at 500 gets bytes 500 to 511 in out[0] to out[11] and zeros after
        // them. Every read walks through every part, which suits the few small parts used here.
        for (const auto& [at, bytes] : m_parts)
            for (qsizetype i = 0; i < bytes.size(); ++i)
                if (at + i >= offset && at + i < offset + got)
                    out[at + i - offset] = static_cast<std::uint8_t>(bytes[i]);
        bytesRead += got;
        return got;
    }

    std::uint64_t bytesRead = 0;

private:
    std::uint64_t m_size;
    std::map<std::uint64_t, QByteArray> m_parts;
};

// The facts of a table the engine opens from disk, for checks over sources in memory.
TableFacts factsOf(CheckFixture& fixture, const QString& name, const QByteArray& table,
                   const QString& memoName, const QByteArray& memo) {
    // The files on disk serve to open the table once. The check then runs on the sources a test
    // passes, so the memo on disk may be a small one while the source plays a file of many GiB.
    fixture.write(name, table);
    if (!memoName.isEmpty())
        fixture.write(memoName, memo);
    TTable opened;
    opened.setTableName(fixture.path(name));
    opened.setActive(true);
    // The table is closed before its facts are taken, so the check doesn't depend on an open
    // table.
    opened.setActive(false);
    return opened.Facts();
}

// dBASE III: every record points at block 1 of a 512 KiB memo file without an end mark.
QByteArray unendedMemo() {
    // The header block is followed by 1024 blocks of 'x' without a single 0x1A, so a look for the
    // end mark runs from any pointer to the end of the file.
    return padded(little32(2), 512) + QByteArray(512 * 1024, 'x');
}

QByteArray tableOfPointers(int records) {
    return memoTable(DbfBuilder::DBase3Memo, QList<QByteArray>(records, "1"));
}

// Paradox: blocks of 1 KiB and no records, the chain running from the last block to the first.
QByteArray backwardChain(std::uint16_t blocks) {
    ParadoxBuilder builder;
    builder.field(ParadoxBuilder::Alpha, 10, "NAME").dataBlocks(blocks, 1).recordCount(0);
    QByteArray bytes = bytesOf(builder.build());
    // The header names the highest block as the first of the chain and block 1 as the last, so
    // following the links means reading the file from its end to its start.
    put(bytes, 0x0E, little16(blocks) + little16(1));  // first and last block
    const auto header = static_cast<qsizetype>(builder.headerLength());
    // Block n links on to n - 1 and back to n + 1. Block 1 thus gets next 0, which ends the chain,
    // and the highest block gets previous 0. A last record offset of 0xFFFF is -1 as a signed
    // number, below zero and so an empty block.
    for (std::uint16_t number = 1; number <= blocks; ++number)
        put(bytes, header + (number - 1) * ParadoxBlockSize,
            little16(number - 1) + little16(number == blocks ? 0 : number + 1) + little16(0xFFFF));
    return bytes;
}

}  // namespace

// Qt Test runs the private slots as tests; one whose name ends in _data supplies the rows for the
// test of the same name, which runs once per row. The tests share no members: the ones that need
// files make a CheckFixture of their own, so their order doesn't matter. A new test has to be
// declared here and be a slot to run.
class TestTableCheck : public QObject {
    Q_OBJECT

private slots:
    void xbaseValues_data();
    void xbaseValues();
    void numberScreenNeverClearsAFault();
    void paradoxValues_data();
    void paradoxValues();
    void xbaseTables_data();
    void xbaseTables();
    void paradoxTables_data();
    void paradoxTables();
    void companionsOutOfStep_data();
    void companionsOutOfStep();
    void everyPrefix_data();
    void everyPrefix();
    void faultsInLongTables();
    void faultsPastTheFirstRead();
    void recordsCounted();
    void examplesAreReadableAndFew();
    void encryptedTableNeedsItsPassword();
    void cancelAndProgress();
    void readsStayNearFileSize_data();
    void readsStayNearFileSize();
    void cancelStopsLongMemoLook();
    void farMemosAreReadOnce_data();
    void farMemosAreReadOnce();
    void hugeParadoxFileKeepsMemoryFlat();
    void textAndJson();
};

// kind selects the function that judges the value, and sound says whether it should find no fault.
// Blank and NUL-filled values count as empty for numbers and timestamps, while a logical has to be
// one of its letters or '?', so a NUL there is a fault.
void TestTableCheck::xbaseValues_data() {
    QTest::addColumn<char>("kind");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("sound");
    QTest::newRow("number") << 'N' << QByteArray("  -12.50") << true;
    QTest::newRow("number left-aligned") << 'N' << QByteArray("7       ") << true;
    QTest::newRow("number with exponent") << 'N' << QByteArray(" 1.5E+03") << true;
    QTest::newRow("number blank") << 'N' << QByteArray("        ") << true;
    QTest::newRow("number of NULs") << 'N' << QByteArray(4, '\0') << true;
    QTest::newRow("dBASE II empty number") << 'N' << QByteArray("    .  ") << true;
    QTest::newRow("number with a letter") << 'N' << QByteArray("  12a.5") << false;
    QTest::newRow("number with two points") << 'N' << QByteArray(" 1.2.3") << false;
    QTest::newRow("number too wide") << 'N' << QByteArray("*****") << false;
    QTest::newRow("number sign alone") << 'N' << QByteArray("   -") << false;
    QTest::newRow("number sign inside") << 'N' << QByteArray("  12-3") << false;
    QTest::newRow("number blank inside") << 'N' << QByteArray("- 12") << false;
    QTest::newRow("number point first") << 'N' << QByteArray("+.5") << true;
    QTest::newRow("number point last") << 'N' << QByteArray("   1.") << true;
    QTest::newRow("number point alone") << 'N' << QByteArray("  .x") << false;
    QTest::newRow("number with a byte above 0x7F") << 'N' << QByteArray("  1\xB2") << false;
    // 31 digits and a point make exactly 32 bytes. This row and the next two lie at and beyond
    // that width, and the last one puts its fault in byte 33, where a look that stops after 32
    // bytes would miss it.
    QTest::newRow("number as wide as 32 bytes")
        << 'N' << QByteArray("1234567890123456789012345678901.") << true;
    QTest::newRow("number wider than 32 bytes") << 'N' << QByteArray(40, '7') << true;
    QTest::newRow("number of 33 bytes, a letter last")
        << 'N' << QByteArray(32, '7') + "x" << false;
    QTest::newRow("exponent without digits") << 'N' << QByteArray("1E ") << false;
    QTest::newRow("number sign and point") << 'N' << QByteArray("  -.5") << true;
    QTest::newRow("number two signs") << 'N' << QByteArray("  --5") << false;
    QTest::newRow("number sign after the point") << 'N' << QByteArray("  .-5") << false;
    QTest::newRow("number with blanks after") << 'N' << QByteArray(" 12  ") << true;
    // These rows do the same around 16 bytes: the letter is the last byte of a value of 16 and
    // then of 17 bytes, so the whole width has to be looked at.
    QTest::newRow("number of 16 digits") << 'N' << QByteArray(16, '9') << true;
    QTest::newRow("number of 16, a letter last") << 'N' << QByteArray(15, '9') + "x" << false;
    QTest::newRow("number of 17, a letter last") << 'N' << QByteArray(16, '9') + "x" << false;
    QTest::newRow("number of NULs and digits") << 'N' << QByteArray(3, '\0') + "42" << true;
    QTest::newRow("date 31 Jan") << 'D' << QByteArray("20240131") << true;
    QTest::newRow("date 30 Feb") << 'D' << QByteArray("20240230") << false;
    QTest::newRow("date day 00") << 'D' << QByteArray("20240100") << false;
    // Eight zeros pass as an empty date further down, but a year of 0000 with a real month and day
    // is a fault.
    QTest::newRow("date year 0000") << 'D' << QByteArray("00000101") << false;
    // The colon is the byte directly after '9' in ASCII, so a digit test with its upper bound one
    // too high would let it through.
    QTest::newRow("date with a colon") << 'D' << QByteArray("2024:101") << false;
    QTest::newRow("date") << 'D' << QByteArray("20240229") << true;
    QTest::newRow("date blank") << 'D' << QByteArray("        ") << true;
    QTest::newRow("date of zeros") << 'D' << QByteArray("00000000") << true;
    // 1900 divides by 100 but not by 400, so it is no leap year; 2024 in the row "date" is one.
    QTest::newRow("date 29 Feb not leap") << 'D' << QByteArray("19000229") << false;
    QTest::newRow("date month 13") << 'D' << QByteArray("20241301") << false;
    QTest::newRow("date with a blank") << 'D' << QByteArray("2024 101") << false;
    QTest::newRow("logical T") << 'L' << QByteArray("T") << true;
    QTest::newRow("logical n") << 'L' << QByteArray("n") << true;
    QTest::newRow("logical ?") << 'L' << QByteArray("?") << true;
    QTest::newRow("logical 1") << 'L' << QByteArray("1") << false;
    QTest::newRow("logical NUL") << 'L' << QByteArray(1, '\0') << false;
    QTest::newRow("date and time") << 'T' << foxDateTime(2451545, 43200000) << true;
    QTest::newRow("date and time empty") << 'T' << QByteArray(8, '\0') << true;
    QTest::newRow("date and time before year 1") << 'T' << foxDateTime(100, 0) << false;
    // A day has 86,400,000 ms, so the last one in range is 86,399,999.
    QTest::newRow("time past midnight") << 'T' << foxDateTime(2451545, 86400000) << false;
    QTest::newRow("level 7 timestamp") << '@' << dbase7Timestamp(737475.5 * 86400000) << true;
    QTest::newRow("level 7 timestamp, sign set")
        << '@' << paradoxDouble(737475.5 * 86400000) << true;
    QTest::newRow("level 7 timestamp empty") << '@' << QByteArray(8, '\0') << true;
    QTest::newRow("level 7 timestamp blank") << '@' << QByteArray(8, ' ') << true;
    // One hour is still within day 0, while day 1 is the first day of year 1.
    QTest::newRow("level 7 timestamp before year 1") << '@' << dbase7Timestamp(3600000) << false;
    // Day 3652059 is 31 December 9999, so this value lies one day too far.
    QTest::newRow("level 7 timestamp after 9999")
        << '@' << dbase7Timestamp(3652060.0 * 86400000) << false;
    // These bytes are a NaN. The length is given because the literal contains NULs.
    QTest::newRow("level 7 timestamp not finite")
        << '@' << QByteArray("\x7F\xF8\0\0\0\0\0\0", 8) << false;
    // Read as a double with the high byte first, the bytes 59 68 25 00 and four zeros are a number
    // far beyond the year 9999.
    QTest::newRow("level 7 timestamp as two integers") << '@' << foxDateTime(2451545, 0) << false;
}

// A Fault is null for a sound value, so the row's flag is compared with that and the wording of
// the fault isn't tested.
void TestTableCheck::xbaseValues() {
    QFETCH(char, kind);
    QFETCH(QByteArray, value);
    QFETCH(bool, sound);
    Fault fault = nullptr;
    switch (kind) {
        case 'N':
            fault = xbaseNumberFault(span(value));
            break;
        case 'D':
            fault = xbaseDateFault(span(value));
            break;
        case 'L':
            fault = xbaseLogicalFault(static_cast<std::uint8_t>(value[0]));
            break;
        case '@':
            fault = dbase7TimestampFault(span(value));
            break;
        default:
            fault = foxDateTimeFault(span(value));
    }
    QCOMPARE(fault == nullptr, sound);

    // The quick screens over a column of records never clear a faulty value. Each value as a
    // record of its own, three of them, with digits after them where a screen may load.
    const QByteArray records = value.repeated(3) + QByteArray(16, '7');
    // The run ends before the 16 added digits, so the screen is told of three records and no more,
    // while the bytes a wide load would touch after them exist.
    const Bytes run = span(records).first(static_cast<std::size_t>(value.size()) * 3);
    const auto width = static_cast<std::size_t>(value.size());
    // Timestamps have no screen here, so for 'T' and '@' this stays false and the last check holds
    // by itself.
    bool screened = false;
    if (kind == 'N')
        screened = xbaseNumberColumnScreen(run, width, 0, width);
    else if (kind == 'D')
        screened = xbaseDateColumnScreen(run, width, 0);
    else if (kind == 'L')
        screened = xbaseLogicalColumnScreen(run, width, 0);
    // The rule goes one way: a screen may decline a sound value, which then gets the full check,
    // but it must not clear a faulty one.
    QVERIFY(!screened || sound);
}

// Every number of up to five bytes drawn from those that matter to numbers: the quick screen
// clears exactly the plain forms (blanks, a minus, digits with at most one point), and so none
// that the full check faults.
void TestTableCheck::numberScreenNeverClearsAFault() {
    // The length is given because the tenth character is a NUL, which would otherwise end the
    // text.
    constexpr std::string_view Alphabet(" 09-+.Ex*\0", 10);
    // This pattern also matches text without a digit, such as "-." or nothing but blanks. That is
    // why plain asks for a digit as well and takes blank values on their own.
    const QRegularExpression plainForm(QStringLiteral("^[ \\x{0}]*-?[0-9]*\\.?[0-9]*$"));
    const QRegularExpression notBlank(QStringLiteral("[^ \\x{0}]"));
    const QRegularExpression digit(QStringLiteral("[0-9]"));
    // Widths 1 to 5 over ten characters make 10 + 100 + 1,000 + 10,000 + 100,000 = 111,110 values.
    for (std::size_t width = 1; width <= 5; ++width) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < width; ++i) combinations *= Alphabet.size();
        for (std::size_t n = 0; n < combinations; ++n) {
            QByteArray value;
            // Reads n as a number in base 10, lowest digit first, each digit picking a character.
            // At width 2, n = 13 picks entry 3 and then entry 1, which gives "-0". Each
            // combination comes up exactly once.
            for (std::size_t rest = n, i = 0; i < width; ++i, rest /= Alphabet.size())
                value += Alphabet[rest % Alphabet.size()];
            // Digits after the value, where the screen loads but must not look.
            const QByteArray loaded = value + QByteArray(16, '7');
            const bool screened =
                xbaseNumberColumnScreen(span(loaded).first(width), width, 0, width);
            const QString text = QString::fromLatin1(value);
            // A value with a plus, an exponent or blanks after its digits isn't plain, though the
            // full check may find it sound. The equality below thus pins down both what the screen
            // clears and what it leaves to the full check.
            const bool plain = !text.contains(notBlank) ||
                               (plainForm.match(text).hasMatch() && text.contains(digit));
            // On failure the value is shown in hex, since NULs and blanks wouldn't be visible as
            // text.
            QVERIFY2(screened == plain, value.toHex().constData());
            QVERIFY2(!screened || xbaseNumberFault(span(value)) == nullptr,
                     value.toHex().constData());
        }
    }
}

void TestTableCheck::paradoxValues_data() {
    QTest::addColumn<char>("kind");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("sound");
    QTest::newRow("date") << 'D' << paradoxLong(738000) << true;
    // Raw NULs mean empty; a date of 0 would be 80 00 00 00.
    QTest::newRow("date empty") << 'D' << QByteArray(4, '\0') << true;
    // The last day that is allowed, with the next row one day past it.
    QTest::newRow("date 9999-12-31") << 'D' << paradoxLong(3652059) << true;
    QTest::newRow("date after 9999") << 'D' << paradoxLong(3652060) << false;
    QTest::newRow("date negative") << 'D' << paradoxLong(-5) << false;
    QTest::newRow("time") << 'T' << paradoxLong(86399999) << true;
    QTest::newRow("time a day long") << 'T' << paradoxLong(86400000) << false;
    QTest::newRow("logical true") << 'L' << QByteArray("\x81") << true;
    QTest::newRow("logical empty") << 'L' << QByteArray(1, '\0') << true;
    QTest::newRow("logical 0x82") << 'L' << QByteArray("\x82") << false;
    QTest::newRow("timestamp") << '@' << paradoxDouble(738000.5 * 86400000) << true;
    QTest::newRow("timestamp empty") << '@' << QByteArray(8, '\0') << true;
    QTest::newRow("timestamp negative") << '@' << paradoxDouble(-86400000.0) << false;
    // With the flipped sign bit undone this is 7F F0 and zeros, which is infinity.
    QTest::newRow("timestamp not finite") << '@' << QByteArray("\xFF\xF0\0\0\0\0\0\0", 8)
                                          << false;
}

void TestTableCheck::paradoxValues() {
    QFETCH(char, kind);
    QFETCH(QByteArray, value);
    QFETCH(bool, sound);
    Fault fault = nullptr;
    switch (kind) {
        case 'D':
            fault = paradoxDateFault(span(value));
            break;
        case 'T':
            fault = paradoxTimeFault(span(value));
            break;
        case 'L':
            fault = paradoxLogicalFault(static_cast<std::uint8_t>(value[0]));
            break;
        default:
            fault = paradoxTimestampFault(span(value));
    }
    QCOMPARE(fault == nullptr, sound);
}

// problems is the expected problemSummary(): code and count for each problem, joined by commas,
// with "note " before the findings that leave the table sound. The empty text means that nothing
// was found.
void TestTableCheck::xbaseTables_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("memoName");  // empty: no memo file
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<QString>("problems");

    const QByteArray plain = bytesOf(plainTable().build());
    QTest::newRow("sound") << plain << QString() << QByteArray() << "";
    // Two records are missing against the stated four, yet the count is 1: the disagreement is one
    // problem of the table, not one per record.
    QTest::newRow("header states more records")
        << bytesOf(plainTable().recordCount(4).build()) << QString() << QByteArray()
        << "record-count:1";
    QTest::newRow("header states a huge count")
        << bytesOf(plainTable().recordCount(0xFFFFFFFF).build()) << QString() << QByteArray()
        << "record-count:1";
    // Chopping the end mark puts "Carol" right where the third record would begin. Its 5 bytes are
    // less than the 28 of a record, so it is reported as partial and as missing from the stated
    // three.
    QByteArray partial = bytesOf(plainTable().recordCount(3).build());
    partial.chop(1);
    partial += "Carol";
    QTest::newRow("partial record") << partial << QString() << QByteArray()
                                    << "record-count:1,partial-record:1";
    QTest::newRow("records the header does not count")
        << bytesOf(plainTable().recordCount(1).build()) << QString() << QByteArray()
        << "record-count:1";
    QTest::newRow("no end mark") << plain.chopped(1) << QString() << QByteArray()
                                 << "note end-mark-missing:1";
    QTest::newRow("bytes after the end mark")
        << bytesOf(plainTable().trailer({0, 0, 0}).build()) << QString() << QByteArray()
        << "note bytes-after-end:1";
    QTest::newRow("deletion flag") << withValue(0, 0, "X") << QString() << QByteArray()
                                   << "deletion-flag:1";
    QTest::newRow("number") << withValue(1, 11, "  12x.50") << QString() << QByteArray()
                            << "bad-number:1";
    QTest::newRow("date") << withValue(0, 19, "19990230") << QString() << QByteArray()
                          << "bad-date:1";
    QTest::newRow("logical") << withValue(1, 27, "X") << QString() << QByteArray()
                             << "bad-logical:1";

    const QString dbt = "T.DBT";
    QTest::newRow("dBASE III memos") << memoTable(DbfBuilder::DBase3Memo, {"1", "2", ""}) << dbt
                                     << dbt3({"first", "second"}) << "";
    // The blank pointer needs no memo file, so two of the three records are counted.
    QTest::newRow("memo file missing")
        << memoTable(DbfBuilder::DBase3Memo, {"1", "", "2"}) << QString() << QByteArray()
        << "memo-missing:2";
    QTest::newRow("memo past the end") << memoTable(DbfBuilder::DBase3Memo, {"1", "5"}) << dbt
                                       << dbt3({"first", "second"}) << "memo-outside:1";
    QByteArray unended = dbt3({"first"});
    unended.replace('\x1A', 'x');
    QTest::newRow("memo without end mark") << memoTable(DbfBuilder::DBase3Memo, {"1"}) << dbt
                                           << unended << "memo-length:1";
    // The third record points at the block the first one took. The count is of the later users, so
    // 1 and not 2.
    QTest::newRow("memo shared") << memoTable(DbfBuilder::DBase3Memo, {"1", "2", "1"}) << dbt
                                 << dbt3({"first", "second"}) << "memo-shared:1";
    QTest::newRow("memo pointer not a number")
        << memoTable(DbfBuilder::DBase3Memo, {"12ab"}) << dbt << dbt3({"first"})
        << "memo-pointer:1";
    QTest::newRow("memo file shorter than its header")
        << memoTable(DbfBuilder::DBase3Memo, {"1"}) << dbt << QByteArray(100, '\0')
        << "memo-header:1";
    QTest::newRow("dBASE IV memos") << memoTable(DbfBuilder::DBase4Memo, {"1", "2"}) << dbt
                                    << dbt4({dbt4Block("first"), dbt4Block("second")}) << "";
    QTest::newRow("dBASE IV block without its mark")
        << memoTable(DbfBuilder::DBase4Memo, {"1"}) << dbt << dbt4({QByteArray("plain text")})
        << "memo-block:1";
    // The length field follows the 4-byte mark, so offset 4 is where the lie goes. The file has
    // 1024 bytes in all.
    QByteArray longBlock = dbt4Block("first");
    put(longBlock, 4, little32(100000));
    QTest::newRow("dBASE IV length past the end")
        << memoTable(DbfBuilder::DBase4Memo, {"1"}) << dbt << dbt4({longBlock})
        << "memo-length:1";
    // The first memo starts at byte 512 and claims 600 bytes, so it ends at 1112, past the start
    // of the second at 1024. The file goes on to 1536, so the length itself is within bounds and
    // the overlap is the only fault.
    QByteArray spilling = dbt4Block("first");
    put(spilling, 4, little32(600));
    QTest::newRow("dBASE IV memo over the next")
        << memoTable(DbfBuilder::DBase4Memo, {"1", "2"}) << dbt
        << dbt4({spilling, dbt4Block("second")}) << "memo-shared:1";
    // One memo of 608 bytes spread over blocks 1 and 2: the first holds the 8 head bytes and 504
    // letters, the second the remaining 96. Pointer 2 lands among those letters, where there is no
    // mark, and is reported as a bad block and not as a shared one.
    QTest::newRow("dBASE IV pointer into a memo")
        << memoTable(DbfBuilder::DBase4Memo, {"1", "2"}) << dbt
        << dbt4({dbt4Block(QByteArray(600, 'a')).left(512), QByteArray(600 - 504, 'a')})
        << "memo-block:1";

    const QString fptName = "T.FPT";
    const QByteArray foxMemos = fpt({fptBlock(1, "first"), fptBlock(1, "second")});
    QTest::newRow("FoxPro memos") << memoTable(DbfBuilder::FoxPro2Memo, {"8", "9"}) << fptName
                                  << foxMemos << "";
    // Block 1 is byte 64, inside the 512 bytes of the header.
    QTest::newRow("FoxPro pointer into the header")
        << memoTable(DbfBuilder::FoxPro2Memo, {"1"}) << fptName << foxMemos << "memo-pointer:1";
    QTest::newRow("FoxPro block type")
        << memoTable(DbfBuilder::FoxPro2Memo, {"8"}) << fptName << fpt({fptBlock(7, "first")})
        << "memo-block:1";
    QTest::newRow("FoxPro length past the end")
        << memoTable(DbfBuilder::FoxPro2Memo, {"8"}) << fptName
        << fpt({fptBlock(1, "first", 5000)}) << "memo-length:1";
    QTest::newRow("FoxPro block size 0")
        << memoTable(DbfBuilder::FoxPro2Memo, {"8"}) << fptName
        << fpt({fptBlock(1, "first")}, 0) << "memo-header:1";

    const QByteArray noon = foxDateTime(2451545, 43200000);
    QTest::newRow("Visual FoxPro varchar and timestamp")
        << visualFoxProTable(QByteArray("abc").leftJustified(9, ' ') + '\x03', 0x01, noon)
        << QString() << QByteArray() << "";
    // 0x14 is 20, more than a field of ten bytes can hold with its length byte.
    QTest::newRow("varchar length byte")
        << visualFoxProTable(QByteArray("abc").leftJustified(9, ' ') + '\x14', 0x01, noon)
        << QString() << QByteArray() << "varchar-length:1";
    QTest::newRow("null flag of no column")
        << visualFoxProTable("abc", 0x80, noon) << QString() << QByteArray() << "null-flags:1";
    // The flag 0x04 is bit 2, WHEN null, so the bytes of that field mean nothing. The next row has
    // the same bytes without the flag, and there they are a fault.
    QTest::newRow("null value not read")
        << visualFoxProTable("abc", 0x04, "garbage!") << QString() << QByteArray() << "";
    QTest::newRow("timestamp") << visualFoxProTable("abc", 0x00, "garbage!") << QString()
                               << QByteArray() << "bad-timestamp:1";
    QTest::newRow("level 7 timestamp")
        << level7Table(dbase7Timestamp(737475.5 * 86400000)) << QString() << QByteArray() << "";
    QTest::newRow("level 7 timestamp of text")
        << level7Table("garbage!") << QString() << QByteArray() << "bad-timestamp:1";
    // Null and length bits past the 64th: read like the first ones.
    const QByteArray shortName = QByteArray("abc").leftJustified(9, ' ');
    // Bits 0 and 65 make the first and the last of the 66 one-byte columns null, which is allowed,
    // and bit 66 says that the last byte of NAME is a length.
    QTest::newRow("flags past 64 bits: sound")
        << wideVisualFoxProTable(shortName + '\x03', nullFlags({0, 65, 66}), noon) << QString()
        << QByteArray() << "";
    QTest::newRow("flags past 64 bits: null value not read")
        << wideVisualFoxProTable("abc", nullFlags({68}), "garbage!") << QString() << QByteArray()
        << "";
    QTest::newRow("flags past 64 bits: timestamp")
        << wideVisualFoxProTable("abc", nullFlags({}), "garbage!") << QString() << QByteArray()
        << "bad-timestamp:1";
    QTest::newRow("flags past 64 bits: varchar length byte")
        << wideVisualFoxProTable(shortName + '\x14', nullFlags({66}), noon) << QString()
        << QByteArray() << "varchar-length:1";
    QTest::newRow("flags past 64 bits: flag of no column")
        << wideVisualFoxProTable("abc", nullFlags({69}), noon) << QString() << QByteArray()
        << "null-flags:1";
}

void TestTableCheck::xbaseTables() {
    QFETCH(QByteArray, table);
    QFETCH(QString, memoName);
    QFETCH(QByteArray, memo);
    QFETCH(QString, problems);
    CheckFixture fixture;
    fixture.write("T.DBF", table);
    if (!memoName.isEmpty())
        fixture.write(memoName, memo);
    const CheckResult result = fixture.check("T.DBF");
    QCOMPARE(problemSummary(result), problems);
    // The pattern finds an entry, at the start or after a comma, that doesn't begin with "note ".
    // So "note end-mark-missing:1" leaves the table sound and "bad-date:1" does not.
    QCOMPARE(result.sound(), !problems.contains(QRegularExpression("(^|,)(?!note )[a-z]")));
}

void TestTableCheck::paradoxTables_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("memo");  // T.MB; empty: none
    QTest::addColumn<QString>("problems");

    QTest::newRow("sound") << paradoxTable() << QByteArray() << "";
    // Block 2 leads back to block 1, which has been read, and block 3 is then never reached.
    // Following such a chain must end, not run in a circle.
    QTest::newRow("chain loops back")
        << paradoxTable({{2, 0, 2}, {1, 1, 1}, {0, 2, 0}}) << QByteArray()
        << "block-revisited:1,block-link:1,block-unreached:1";
    QTest::newRow("link past the file")
        << paradoxTable({{2, 0, 2}, {9, 1, 1}, {0, 2, 0}}) << QByteArray()
        << "block-outside:1,block-link:1,block-unreached:1";
    QTest::newRow("previous link wrong")
        << paradoxTable({{2, 0, 2}, {3, 3, 1}, {0, 2, 0}}) << QByteArray() << "block-link:1";
    QTest::newRow("chain ends early")
        << paradoxTable({{2, 0, 2}, {0, 1, 1}, {0, 0, 0}}) << QByteArray()
        << "block-link:1,block-unreached:1";
    // An offset of 5 is no multiple of the 27-byte record size.
    QTest::newRow("last record between records")
        << paradoxTable({{2, 0, 2}, {3, 1, 1, 5}, {0, 2, 0}}) << QByteArray()
        << "block-records:1";
    // 27 * 40 is 1080, a multiple of the record size but beyond the 1024 bytes of the block.
    QTest::newRow("last record past the block")
        << paradoxTable({{2, 0, 2}, {3, 1, 1, 27 * 40}, {0, 2, 0}}) << QByteArray()
        << "block-records:1,record-count:1";
    QTest::newRow("header states more records")
        << paradoxTable({{2, 0, 2}, {3, 1, 1}, {0, 2, 0}}, 5) << QByteArray()
        << "record-count:1";
    QTest::newRow("partial block") << paradoxTable() + QByteArray(100, '\0') << QByteArray()
                                   << "partial-block:1";
    // The two bytes at 0x0C of the header are the number of blocks in use; the file goes on
    // holding three.
    QTest::newRow("header states fewer blocks")
        << paradoxTable().replace(0x0C, 2, little16(2)) << QByteArray()
        << "block-count:1";
    QTest::newRow("date") << paradoxTable({{2, 0, 2}, {3, 1, 1}, {0, 2, 0}}, 3,
                                          paradoxRecord(paradoxLong(-1)))
                          << QByteArray() << "bad-date:1";
    QTest::newRow("time") << paradoxTable({{2, 0, 2}, {3, 1, 1}, {0, 2, 0}}, 3,
                                          paradoxRecord(paradoxLong(1), paradoxLong(-1)))
                          << QByteArray() << "bad-time:1";
    QTest::newRow("logical")
        << paradoxTable({{2, 0, 2}, {3, 1, 1}, {0, 2, 0}}, 3,
                        paradoxRecord(paradoxLong(1), paradoxLong(1), '\x07'))
        << QByteArray() << "bad-logical:1";
    QTest::newRow("timestamp")
        << paradoxTable({{2, 0, 2}, {3, 1, 1}, {0, 2, 0}}, 3,
                        paradoxRecord(paradoxLong(1), paradoxLong(1), '\x80', paradoxDouble(-1)))
        << QByteArray() << "bad-timestamp:1";

    // Points at the one block memoFile() builds, with the blob's true length of 20. The rows below
    // change one side or the other.
    const QByteArray single = blobPointer(4096 | 0xFF, 20);
    QTest::newRow("blob") << blobTable({single}) << memoFile(20) << "";
    // Three bytes fit in the field's leader of 5, so the text lies in the record itself and no
    // memo file is needed.
    QTest::newRow("blob in the leader") << blobTable({blobPointer(0, 3)}) << QByteArray() << "";
    QTest::newRow("memo file missing") << blobTable({single}) << QByteArray() << "memo-missing:1";
    QTest::newRow("blob length differs") << blobTable({single}) << memoFile(20, 30)
                                         << "memo-block:1";
    QTest::newRow("blob shared") << blobTable({single, single}) << memoFile(20)
                                 << "memo-shared:1";
    QTest::newRow("blob past the file") << blobTable({blobPointer(65536 | 0xFF, 20)})
                                        << memoFile(20) << "memo-outside:1";
    // Without its low byte the offset is 0, the header block, which holds no blobs.
    QTest::newRow("blob in the header") << blobTable({blobPointer(0xFF, 20)}) << memoFile(20)
                                        << "memo-pointer:1";
    QTest::newRow("blob names a slot") << blobTable({blobPointer(4096 | 3, 20)}) << memoFile(20)
                                       << "memo-pointer:1";
}

void TestTableCheck::paradoxTables() {
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, memo);
    QFETCH(QString, problems);
    CheckFixture fixture;
    fixture.write("T.DB", table);
    if (!memo.isEmpty())
        fixture.write("T.MB", memo);
    QCOMPARE(problemSummary(fixture.check("T.DB")), problems);
}

// The table holds 3 records and gets a change count of 5 in the test, so valFile(5) and
// nameIndex(3) are in step. An index is two files, T.X02 with the keys and T.Y02 with the tree.
void TestTableCheck::companionsOutOfStep_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<std::uint32_t>("stated");  // records the table's header states; it holds 3
    QTest::addColumn<QString>("problems");
    QTest::newRow("validity file in step") << QStringList{"T.VAL"} << QList{valFile(5)} << 3U << "";
    QTest::newRow("validity file stale")
        << QStringList{"T.VAL"} << QList{valFile(4)} << 3U << "val-stale:1";
    const QStringList index{"T.X02", "T.Y02"};
    QTest::newRow("index in step") << index << QList{nameIndex(3), nameIndexTree()} << 3U << "";
    QTest::newRow("index stale") << index << QList{nameIndex(2), nameIndexTree()} << 3U
                                 << "index-stale:1";
    // An index of type 3 may lag behind until it is next used, so two keys against three records
    // is no problem.
    QTest::newRow("index not kept up to date, left behind")
        << index << QList{nameIndex(2, 3), nameIndexTree()} << 3U << "";
    QTest::newRow("index stale, its tree missing")
        << QStringList{"T.X02"} << QList{nameIndex(4)} << 3U << "index-stale:1";
    QTest::newRow("index and validity file stale")
        << index + QStringList{"T.VAL"} << QList{nameIndex(0), nameIndexTree(), valFile(0)} << 3U
        << "val-stale:1,index-stale:1";
    // The table is damaged, not the index, where the index agrees with the header's count.
    QTest::newRow("index in step with the header")
        << index << QList{nameIndex(5), nameIndexTree()} << 5U << "record-count:1";
    // Four keys match neither the 3 records held nor the 5 stated, so the damaged header doesn't
    // excuse the index.
    QTest::newRow("index stale, the header damaged")
        << index << QList{nameIndex(4), nameIndexTree()} << 5U << "record-count:1,index-stale:1";
}

// A companion file written for an older state of the table is a problem of the table's; its
// example says which file and how.
void TestTableCheck::companionsOutOfStep() {
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, files);
    QFETCH(std::uint32_t, stated);
    QFETCH(QString, problems);
    QByteArray table = paradoxTable({{2, 0, 2}, {3, 1, 1}, {0, 2, 0}}, stated);
    table[0x2E] = 5;  // the table's change count
    CheckFixture fixture;
    fixture.write("T.DB", table);
    for (qsizetype i = 0; i < names.size(); ++i) fixture.write(names[i], files[i]);
    const CheckResult result = fixture.check("T.DB");
    QCOMPARE(problemSummary(result), problems);
    for (const CheckProblem& problem : result.problems) {
        // This problem is about the table itself, so its example names no companion file.
        if (problem.code == "record-count")
            continue;
        const QString fault = QString::fromStdString(problem.examples.at(0).fault);
        QVERIFY2(fault.contains(problem.code == "val-stale" ? "T.VAL" : "T.X02"),
                 qPrintable(fault));
    }
}

void TestTableCheck::everyPrefix_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("memoName");
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("memoNeeds");  // the bytes of the memo file the memos take
    // The second memo starts at byte 1024 and takes "second" and one end mark, 7 bytes. The second
    // mark that dbt3() writes isn't needed.
    QTest::newRow("dBASE III with memo")
        << "T.DBF" << memoTable(DbfBuilder::DBase3Memo, {"1", "2"}) << "T.DBT"
        << dbt3({"first", "second"}) << 1 << 1024 + 7;
    // Block 9 starts at byte 576; the memo takes 8 bytes of type and length and the 6 letters.
    QTest::newRow("FoxPro with memo") << "T.DBF" << memoTable(DbfBuilder::FoxPro2Memo, {"8", "9"})
                                      << "T.FPT"
                                      << fpt({fptBlock(1, "first"), fptBlock(1, "second")}) << 1
                                      << 576 + 8 + 6;
    // The step of 7 tries every seventh length of this table, which keeps the number of checks
    // down.
    QTest::newRow("Paradox with blobs")
        << "T.DB" << blobTable({blobPointer(4096 | 0xFF, 20)}) << "T.MB" << memoFile(20) << 7
        << 4096 + 9 + 20;
}

// Each table cut short, and each memo file cut short beside the whole table: the check reads
// what is there and finds a problem, or the header reader refuses the table; nothing else.
void TestTableCheck::everyPrefix() {
    QFETCH(QString, name);
    QFETCH(QByteArray, table);
    QFETCH(QString, memoName);
    QFETCH(QByteArray, memo);
    QFETCH(int, step);
    QFETCH(int, memoNeeds);
    CheckFixture fixture;
    // The memo file stays whole while the table is cut, so what is found comes from the table.
    // Below, the roles are swapped.
    fixture.write(memoName, memo);
    for (qsizetype size = 0; size < table.size(); size += step) {
        fixture.write(name, table.left(size));
        try {
            // Cut just after the last record, a table is sound, but the end mark is missed.
            const CheckResult result = fixture.check(name);
            QVERIFY2(!result.sound() || !result.notes.empty(), qPrintable(QString::number(size)));
        } catch (const EngineError&) {
        }
    }
    // The last prefix written is still on disk, so the whole table has to be restored before the
    // memo file is cut.
    fixture.write(name, table);
    QVERIFY(fixture.check(name).sound());
    // Every 16th length of the memo file, and those either side of where its last memo ends.
    QList<qsizetype> sizes = {memoNeeds - 2, memoNeeds - 1, memoNeeds, memoNeeds + 1};
    for (qsizetype size = 0; size < memo.size(); size += 16) sizes << size;
    for (const qsizetype size : sizes) {
        fixture.write(memoName, memo.left(size));
        const CheckResult result = fixture.check(name);
        // Both directions count: a memo file with all the bytes its memos need is sound even
        // without its padding, and one byte fewer has to be noticed.
        QVERIFY2(result.sound() == (size >= memoNeeds), qPrintable(QString::number(size)));
    }
}

// Over a thousand records, screened a few hundred at a time: each fault found in its own
// record, whatever run it falls in, and the deleted ones counted once.
void TestTableCheck::faultsInLongTables() {
    DbfBuilder builder = plainTable();
    // Two records are there already, so this makes 1100, numbered 0 to 1099 here.
    for (int i = 2; i < 1100; ++i) builder.addRecord("Name         12.5019991231T");
    QByteArray table = bytesOf(builder.build());
    // 255 and 256 lie on either side of a multiple of 256, as 511 and 512 do for the faults below,
    // so a run of that length would end between them. The first and last records are covered too.
    const QList<int> deleted = {0, 255, 256, 700, 1099};
    for (const int record : deleted) put(table, recordOffset(builder, record), "*");
    put(table, recordOffset(builder, 300) + 11, "  12x.50");
    put(table, recordOffset(builder, 511) + 19, "19990230");
    put(table, recordOffset(builder, 512) + 27, "X");
    // This record is also marked as deleted: its values are still checked, and it appears in both
    // counts.
    put(table, recordOffset(builder, 1099) + 11, "   -    ");
    put(table, recordOffset(builder, 900), "Z");
    CheckFixture fixture;
    fixture.write("T.DBF", table);
    const CheckResult result = fixture.check("T.DBF");
    QCOMPARE(problemSummary(result), "bad-number:2,bad-date:1,bad-logical:1,deletion-flag:1");
    QCOMPARE(result.deleted, static_cast<std::uint64_t>(deleted.size()));
    QList<std::uint64_t> records;
    for (const CheckProblem& problem : result.problems)
        for (const CheckExample& example : problem.examples) records << example.record;
    // Reported record numbers start at 1, so index 300 is record 301. The list follows the order
    // of the problems, and within one problem the order of the records.
    QCOMPARE(records, (QList<std::uint64_t>{301, 1100, 512, 513, 901}));
}

// Tables longer than one read (whole records up to a MiB) are read ahead on a thread of their
// own: faults in later reads, and in the last record of one, are found once each under their
// own record numbers.
void TestTableCheck::faultsPastTheFirstRead() {
    DbfBuilder builder = plainTable();
    constexpr int Records = 150'000;  // about 4 MiB
    for (int i = 2; i < Records; ++i) builder.addRecord("Name         12.5019991231T");
    QByteArray table = bytesOf(builder.build());
    // The division comes first and drops the part of a record that doesn't fit, since reads hold
    // whole records. With 1 MiB a read that is 37,449 records, so the last one of the second read
    // has index 74,897.
    const int lastOfTheSecondRead = 2 * static_cast<int>(WindowBytes / DbfRecordLength) - 1;
    put(table, recordOffset(builder, 40'000) + 11, "  12x.50");
    put(table, recordOffset(builder, 80'000), "*");
    put(table, recordOffset(builder, lastOfTheSecondRead) + 19, "19990230");
    put(table, recordOffset(builder, Records - 1) + 27, "X");
    CheckFixture fixture;
    fixture.write("T.DBF", table);
    const CheckResult result = fixture.check("T.DBF");
    QCOMPARE(problemSummary(result), "bad-number:1,bad-date:1,bad-logical:1");
    QCOMPARE(result.recordsRead, static_cast<std::uint64_t>(Records));
    // The deleted record lies past the second read, so deletions are counted beyond the first one
    // too.
    QCOMPARE(result.deleted, 1U);
    QList<std::uint64_t> records;
    for (const CheckProblem& problem : result.problems)
        for (const CheckExample& example : problem.examples) records << example.record;
    const auto last = static_cast<std::uint64_t>(lastOfTheSecondRead) + 1;
    QCOMPARE(records, (QList<std::uint64_t>{40'001, last, Records}));
}

void TestTableCheck::recordsCounted() {
    CheckFixture fixture;
    QByteArray table = bytesOf(plainTable().addRecord("Carol").recordCount(4).build());
    // A second plainTable() gives the same header length, as it has the same fields; record 1
    // starts at the same place however many records follow.
    put(table, recordOffset(plainTable(), 1), "*");
    fixture.write("T.DBF", table);
    const CheckResult xbase = fixture.check("T.DBF");
    // The deleted record is among the three read; the four stated are reported as the header has
    // them.
    QCOMPARE(xbase.recordsRead, 3U);
    QCOMPARE(xbase.recordsStated, 4U);
    QCOMPARE(xbase.deleted, 1U);

    fixture.write("T.DB", paradoxTable({{2, 0, 2}, {3, 1, 1}, {0, 2, 0}}, 7));
    const CheckResult paradox = fixture.check("T.DB");
    QCOMPARE(paradox.recordsRead, 3U);
    QCOMPARE(paradox.recordsStated, 7U);
}

// Every record with the same fault: counted in full, three examples, bytes shown safely.
void TestTableCheck::examplesAreReadableAndFew() {
    DbfBuilder builder;
    builder.field("WHEN", 'D', 8);
    // The eight bytes are 2024, an escape character, a line feed, a backslash and 1. The first two
    // of the odd ones must not reach a terminal raw.
    for (int i = 0; i < 10; ++i) builder.addRecord("2024\x1B\n\\1");
    CheckFixture fixture;
    fixture.write("T.DBF", bytesOf(builder.build()));
    const CheckResult result = fixture.check("T.DBF");
    QCOMPARE(result.problems.size(), 1U);
    const CheckProblem& problem = result.problems[0];
    QCOMPARE(problem.count, 10U);
    QCOMPARE(problem.examples.size(), 3U);
    QCOMPARE(problem.examples[2].record, 3U);
    QCOMPARE(problem.examples[0].column, std::string("WHEN"));
    // The backslash is written as a code as well; otherwise a value that contains the text \x0A
    // would look the same as a line feed.
    QCOMPARE(problem.examples[0].bytes, std::string("2024\\x1B\\x0A\\x5C1"));
}

void TestTableCheck::encryptedTableNeedsItsPassword() {
    ParadoxBuilder builder;
    builder.field(ParadoxBuilder::Alpha, 10, "NAME")
        .dataBlocks(1, 1)
        .passwordChecksum(paradoxPasswordChecksum("right"));
    CheckFixture fixture;
    fixture.write("T.DB", bytesOf(builder.build()));
    TTable table;
    // Opening needs the password too, and gets it here. checkTable() is then given nothing but the
    // facts and the control, so each call below shows what the control's password does.
    table.setPasswordPrompt([](const std::string&, bool) { return std::string("right"); });
    table.setTableName(fixture.path("T.DB"));
    table.setActive(true);
    table.setActive(false);

    // Gives the text of the fault, or an empty text when the check runs through. No password and a
    // wrong one have to be told apart, so the tests look for different words.
    const auto faultOf = [&](std::optional<std::string> password) {
        CheckControl control;
        control.password = std::move(password);
        try {
            checkTable(table.Facts(), control);
        } catch (const EngineError& error) {
            return QString::fromStdString(error.fault());
        }
        return QString();
    };
    QVERIFY(faultOf(std::nullopt).contains("without the password"));
    QVERIFY(faultOf("wrong").contains("not the table's"));
    QCOMPARE(faultOf("right"), QString());
}

void TestTableCheck::cancelAndProgress() {
    DbfBuilder builder;
    builder.field("NAME", 'C', 200);
    // A record takes 201 bytes with its flag, so the file has a little over 4,020,000, which is
    // 3.8 MiB. That needs four windows and explains the minimum of four progress calls below.
    for (int i = 0; i < 20000; ++i) builder.addRecord("x");  // several windows of 1 MiB
    CheckFixture fixture;
    const QByteArray table = bytesOf(builder.build());
    fixture.write("T.DBF", table);

    CheckControl control;
    std::vector<std::uint64_t> done;
    control.progress = [&](std::uint64_t bytes, std::uint64_t total) {
        QCOMPARE(total, static_cast<std::uint64_t>(table.size()));
        done.push_back(bytes);
    };
    QVERIFY(fixture.check("T.DBF", control).sound());
    QVERIFY(done.size() >= 4);
    // Equal neighbours are allowed: progress may stand still but must not go back, and it has to
    // end at the full size.
    QVERIFY(std::ranges::is_sorted(done));
    QCOMPARE(done.back(), static_cast<std::uint64_t>(table.size()));

    // The flag is set before the check starts, so the check must throw rather than return a
    // result. It is held by pointer and has to outlive the call.
    std::atomic<bool> cancel{true};
    control.cancel = &cancel;
    QVERIFY_THROWS_EXCEPTION(CheckCancelled, fixture.check("T.DBF", control));
}

// However the pointers and links run, the check reads each byte of the files a few times at
// most, not once per record or block.
void TestTableCheck::readsStayNearFileSize_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("memoName");
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<QString>("problems");
    // Looking for the end mark anew for every record would read 512 KiB a thousand times, about
    // 500 MiB for a file of half a MiB.
    QTest::newRow("memos without an end mark, all in one tail")
        << "T.DBF" << tableOfPointers(1000) << "T.DBT" << unendedMemo() << "memo-length:1000";
    QByteArray twoTails = unendedMemo();
    // The mark lies in block 201. Block 300 is looked at first, then 250, then 1, so the looks
    // start further and further forward in the file. The last record finds its mark and is sound,
    // which leaves 1000 faults.
    put(twoTails, 512 + 100 * 1024, "\x1A");  // a memo from block 1 ends, the rest run on
    QTest::newRow("memos without an end mark, after one with it")
        << "T.DBF"
        << memoTable(DbfBuilder::DBase3Memo,
                     QList<QByteArray>(500, "300") + QList<QByteArray>(500, "250") +
                         QList<QByteArray>{"1"})
        << "T.DBT" << twoTails << "memo-length:1000";
    QTest::newRow("block chain running backwards")
        << "T.DB" << backwardChain(1000) << QString() << QByteArray() << "";
}

void TestTableCheck::readsStayNearFileSize() {
    QFETCH(QString, name);
    QFETCH(QByteArray, table);
    QFETCH(QString, memoName);
    QFETCH(QByteArray, memo);
    QFETCH(QString, problems);
    CheckFixture fixture;
    // The facts come from files on disk, but the check reads from the counting sources alone, so
    // the reads made while opening aren't counted.
    const TableFacts facts = factsOf(fixture, name, table, memoName, memo);
    CountingSource tableSource(table);
    CountingSource memoSource(memo);
    const CheckResult result = checkTableSources(
        facts, tableSource, memoName.isEmpty() ? nullptr : &memoSource, {});
    QCOMPARE(problemSummary(result), problems);
    const std::uint64_t read = tableSource.bytesRead + memoSource.bytesRead;
    const std::uint64_t bytes = static_cast<std::uint64_t>(table.size() + memo.size());
    // Three times the size allows for some overlap between reads but rules out work that grows
    // with records times memo length.
    QVERIFY2(read <= 3 * bytes,
             qPrintable(QString::number(read) + " of " + QString::number(bytes)));
}

// A cancel set while the end of a long memo is looked for stops the look, not only the next
// read of records.
void TestTableCheck::cancelStopsLongMemoLook() {
    CheckFixture fixture;
    const QByteArray table = tableOfPointers(1);
    const QByteArray memo = unendedMemo();
    const TableFacts facts = factsOf(fixture, "T.DBF", table, "T.DBT", memo);
    std::atomic<bool> cancel{false};
    CountingSource tableSource(table);
    CountingSource memoSource(memo);
    memoSource.cancel = &cancel;
    // The memo has 512 KiB after its header. Setting the flag past 64 KiB and allowing less than
    // 128 KiB shows that the look goes in steps and checks the flag between them.
    memoSource.cancelAfter = 64 * 1024;
    CheckControl control;
    control.cancel = &cancel;
    QVERIFY_THROWS_EXCEPTION(CheckCancelled,
                             checkTableSources(facts, tableSource, &memoSource, control));
    QVERIFY2(memoSource.bytesRead < 128 * 1024, qPrintable(QString::number(memoSource.bytesRead)));
}

// dBASE III memos state no length: each is looked through for its end mark. Past the blocks
// kept as bits, a memo must still be read once, not once per record that points into it, and
// no memo may be read without bound.
void TestTableCheck::farMemosAreReadOnce_data() {
    QTest::addColumn<QList<QByteArray>>("pointers");
    QTest::addColumn<quint64>("endMark");  // where the memo file's only end mark lies
    QTest::addColumn<QString>("problems");
    QTest::addColumn<quint64>("mostRead");
    constexpr std::uint64_t MiB = 1024 * 1024;
    // 16 GiB are 33,554,432 blocks of 512 bytes; 1000 more make 33,555,432, which still fits in
    // the ten digits of a memo pointer.
    constexpr std::uint64_t far = (std::uint64_t{16} << 30) / 512 + 1000;  // past 16 GiB
    const QByteArray farBlock = QByteArray::number(far);
    QTest::newRow("twenty records pointing at one memo past 16 GiB")
        << QList<QByteArray>(20, farBlock) << quint64(far * 512 + MiB) << "memo-shared:19"
        << quint64(2 * MiB);
    // The memo is 1 MiB long, which is 2048 blocks, so the block 100 further on lies inside it and
    // counts as shared.
    QTest::newRow("a record pointing into a far memo another took")
        << QList<QByteArray>{farBlock, QByteArray::number(far + 100)} << quint64(far * 512 + MiB)
        << "memo-shared:1" << quint64(2 * MiB);
    // The look must give up well before 100 MiB, which the limit of 17 MiB proves. The memo is
    // reported once as having no end, and the 19 other records as sharing it rather than as 19
    // more looks.
    QTest::newRow("a memo whose end mark lies 100 MiB on")
        << QList<QByteArray>(20, "1") << quint64(512 + 100 * MiB) << "memo-length:1,memo-shared:19"
        << quint64(17 * MiB);
    QTest::newRow("far memos whose end mark lies 100 MiB on")
        << QList<QByteArray>(20, farBlock) << quint64(far * 512 + 100 * MiB)
        << "memo-length:1,memo-shared:19" << quint64(17 * MiB);
}

void TestTableCheck::farMemosAreReadOnce() {
    QFETCH(QList<QByteArray>, pointers);
    QFETCH(quint64, endMark);
    QFETCH(QString, problems);
    QFETCH(quint64, mostRead);
    CheckFixture fixture;
    const QByteArray table = memoTable(DbfBuilder::DBase3Memo, pointers);
    // An empty memo file is enough to open the table; the 24 GiB of the source exist in no file.
    const TableFacts facts = factsOf(fixture, "T.DBF", table, "T.DBT", dbt3({}));
    CountingSource tableSource(table);
    SparseSource memo(std::uint64_t{24} << 30);
    memo.put(0, padded(little32(2), 512));
    // The single end mark; the rest of the source past its header reads as zeros, which don't end
    // a memo.
    memo.put(endMark, "\x1A");
    const CheckResult result = checkTableSources(facts, tableSource, &memo, {});
    QCOMPARE(problemSummary(result), problems);
    QVERIFY2(memo.bytesRead <= mostRead, qPrintable(QString::number(memo.bytesRead)));
}

// Block numbers are 16-bit, so the chain's map of blocks read never needs more than 65,536
// entries, however large a (sparse) file says the table is.
void TestTableCheck::hugeParadoxFileKeepsMemoryFlat() {
    CheckFixture fixture;
    fixture.write("HUGE.DB", paradoxTable());
    // The built table is stretched to 1 TiB. Its header still states three blocks, so the rest of
    // the file is space it doesn't account for.
    QFile file(QString::fromStdString(fixture.path("HUGE.DB")));
    if (!file.resize(qint64{1} << 40))
        QSKIP("this file system holds no sparse file of 1 TiB");
    // Reset as late as possible, so that building and writing the table don't count. The value is
    // read right after the check for the same reason, before the summaries below allocate.
    largestAllocation = 0;
    const CheckResult result = checkPath(fixture.path("HUGE.DB"));
    const std::size_t largest = largestAllocation;
    // The number of unreached blocks isn't pinned down, so the summary is compared up to it.
    QVERIFY2(problemSummary(result).startsWith("block-count:1,block-unreached:"),
             qPrintable(problemSummary(result)));
    // At most 2 MiB in one piece, against a file of 1 TiB. A map sized by the file would need an
    // entry for each of 2^30 blocks.
    QVERIFY2(largest <= std::size_t{2} << 20, qPrintable(QString::number(largest)));
}

// The results are filled in by hand, so this covers the wording and the JSON without a check being
// run.
void TestTableCheck::textAndJson() {
    CheckResult sound;
    sound.recordsRead = sound.recordsStated = 2;
    sound.deleted = 1;
    QCOMPARE(checkText(sound), std::string("sound: 2 records read, 1 deleted\n"));

    CheckResult damaged;
    damaged.recordsRead = 1;
    damaged.recordsStated = 3;
    // The first example has record 0 and no column or bytes, a fault of the table as a whole. The
    // text then shows the fault alone, and the JSON leaves those three keys out.
    damaged.problems = {{"record-count", 1, {{0, "", "", "the header states 3 records"}}},
                        {"bad-date", 2, {{1, "BORN", "19990230", "not a date"}}}};
    // The heading adds up the counts, 1 + 2 = 3, not the kinds of problem. It says "1 record" in
    // the singular and names the header's number because it differs from the records read.
    QCOMPARE(checkText(damaged),
             std::string("3 problems: 1 record read (the header states 3)\n"
                         "  record-count (1)\n"
                         "    the header states 3 records\n"
                         "  bad-date (2)\n"
                         "    record 1, column BORN [19990230]: not a date\n"));
    // The check is added as a last member to the object passed in, whose own members stay as they
    // are.
    QCOMPARE(withCheckJson(R"({"path":"t.dbf"})", damaged),
             std::string(
                 R"({"path":"t.dbf","check":{"sound":false,"recordsRead":1,"recordsStated":3,)"
                 R"("deleted":0,"problems":[{"code":"record-count","count":1,"examples":[)"
                 R"({"fault":"the header states 3 records"}]},{"code":"bad-date","count":2,)"
                 R"("examples":[{"record":1,"column":"BORN","bytes":"19990230",)"
                 R"("fault":"not a date"}]}]}})"));
}

QTEST_GUILESS_MAIN(TestTableCheck)
#include "tst_tablecheck.moc"
