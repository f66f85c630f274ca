// Writes a dBASE, FoxPro, Visual FoxPro, dBASE level 7 or dBASE II table field by field, for
// tests, fuzz seeds and sample tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Builds a well-formed dBASE III table with no fields by default; every setter changes one fact,
// so a test can break exactly the one it is about. The version byte picks the layout the way
// readers do: 0x02 dBASE II, 0x04 and 0x8C level 7, 0x30 to 0x32 Visual FoxPro (with its
// backlink), anything else 32-byte descriptors. Names are bytes as stored, in the table's code
// page; a name may hold a NUL followed by junk.
class DbfBuilder {
public:
    // Version bytes.
    static constexpr std::uint8_t DBase2 = 0x02;
    static constexpr std::uint8_t DBase3 = 0x03;
    static constexpr std::uint8_t DBase4Sql = 0x43;
    static constexpr std::uint8_t DBase3Memo = 0x83;
    static constexpr std::uint8_t DBase4Memo = 0x8B;
    static constexpr std::uint8_t Level7 = 0x04;
    static constexpr std::uint8_t Level7Memo = 0x8C;
    static constexpr std::uint8_t FoxPro2Memo = 0xF5;
    static constexpr std::uint8_t VisualFoxPro = 0x30;
    static constexpr std::uint8_t VisualFoxProAutoInc = 0x31;
    static constexpr std::uint8_t VisualFoxProVarchar = 0x32;

    // Visual FoxPro field flags (descriptor byte 18).
    static constexpr std::uint8_t SystemColumn = 0x01;
    static constexpr std::uint8_t Nullable = 0x02;
    static constexpr std::uint8_t BinaryColumn = 0x04;
    static constexpr std::uint8_t AutoIncrement = 0x0C;

    DbfBuilder& version(std::uint8_t version);
    // Header byte 29: language driver id / code page mark (not written in dBASE II).
    DbfBuilder& languageDriver(std::uint8_t id);
    // The level 7 language driver name ("DBWINUS0"); written only in that layout.
    DbfBuilder& driverName(std::string name);
    // flags are written only where the layout has the byte (32-byte descriptors).
    DbfBuilder& field(std::string name, char type, std::uint8_t length, std::uint8_t decimals = 0,
                      std::uint8_t flags = 0);
    // Leaves out the 0x0D after the descriptors (dBASE II: the one after the last descriptor).
    DbfBuilder& terminator(bool present);
    // The 263-byte Visual FoxPro backlink after the terminator; on by default for 0x30 to 0x32.
    DbfBuilder& backlink(bool present);
    // Header bytes after the terminator and backlink: level 7 field properties, padding.
    DbfBuilder& headerTail(std::vector<std::uint8_t> bytes);
    // Overrides the stored header length only; the bytes written stay the same, so a length
    // above them points past the end of a small file.
    DbfBuilder& headerLength(std::uint16_t length);
    // Overrides the stored record length; by default 1 + the sum of the field lengths.
    DbfBuilder& recordLength(std::uint16_t length);
    // Overrides the stored record count; by default the number of records added.
    DbfBuilder& recordCount(std::uint32_t count);
    // Header byte 28: 0x01 structural/production index, 0x02 memo, 0x04 database (FoxPro).
    DbfBuilder& tableFlags(std::uint8_t flags);
    // The date of last update as stored: year since 1900 (dBASE II: two digits), month, day.
    DbfBuilder& lastUpdate(std::uint8_t year, std::uint8_t month, std::uint8_t day);
    // The Visual FoxPro backlink's text: the database the table belongs to.
    DbfBuilder& database(std::string name);
    // Bytes written over the last field's descriptor from offset (autoincrement counters,
    // index flags); the descriptor's own fields stay as field() wrote them otherwise.
    DbfBuilder& descriptorBytes(std::size_t offset, std::vector<std::uint8_t> bytes);
    // Bytes after the end-of-file mark.
    DbfBuilder& trailer(std::vector<std::uint8_t> bytes);
    // A live record: its values as stored, blank-padded or cut to the record length.
    DbfBuilder& addRecord(std::string_view values);

    // Where the parts of the header start, for tests that damage one of them.
    std::size_t descriptorOffset(std::size_t index) const;
    std::size_t descriptorSize() const;
    // The header bytes written (which the stored header length states unless overridden).
    std::size_t headerBytes() const;

    // The whole file: header, records and the 0x1A end-of-file mark.
    std::vector<std::uint8_t> build() const;
    // Writes build() to a new file; throws std::runtime_error when that fails.
    void writeTo(const std::string& path) const;

private:
    struct Field {
        std::string name;
        char type;
        std::uint8_t length;
        std::uint8_t decimals;
        std::uint8_t flags;
        std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> extra;
    };
    enum class Layout { DBase2, DBase, Level7 };

    Layout layout() const;
    bool hasBacklink() const;
    std::uint16_t storedRecordLength() const;
    void writeDBase2Header(std::vector<std::uint8_t>& bytes) const;
    void writeHeader(std::vector<std::uint8_t>& bytes) const;

    std::uint8_t m_version = DBase3;
    std::uint8_t m_languageDriver = 0;
    std::string m_driverName = "DBWINUS0";
    std::vector<Field> m_fields;
    bool m_terminator = true;
    std::optional<bool> m_backlink;
    std::vector<std::uint8_t> m_headerTail;
    std::optional<std::uint16_t> m_headerLength;
    std::optional<std::uint16_t> m_recordLength;
    std::optional<std::uint32_t> m_recordCount;
    std::vector<std::string> m_records;
    std::uint8_t m_tableFlags = 0;
    std::uint8_t m_year = 124;  // 2024-01-01, so built files are the same on every run
    std::uint8_t m_month = 1;
    std::uint8_t m_day = 1;
    std::string m_database;
    std::vector<std::uint8_t> m_trailer;
};
