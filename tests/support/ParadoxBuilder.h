// Writes the header of a Paradox table (or index) field by field, for tests and sample tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds a well-formed version 7 table with no fields by default; every setter changes one
// fact, so a test can break exactly the one it is about. Field names are bytes as stored, in
// the table's code page. Version 4 and later tables get the header extension (0x58 to 0x77),
// the field numbers and a sort-order name after the names, as real writers leave them.
class ParadoxBuilder {
public:
    // Type codes of the format.
    static constexpr std::uint8_t Alpha = 0x01;
    static constexpr std::uint8_t Date = 0x02;
    static constexpr std::uint8_t Short = 0x03;
    static constexpr std::uint8_t Long = 0x04;
    static constexpr std::uint8_t Money = 0x05;
    static constexpr std::uint8_t Number = 0x06;
    static constexpr std::uint8_t Logical = 0x09;
    static constexpr std::uint8_t Memo = 0x0C;
    static constexpr std::uint8_t Binary = 0x0D;
    static constexpr std::uint8_t FormattedMemo = 0x0E;
    static constexpr std::uint8_t Ole = 0x0F;
    static constexpr std::uint8_t Graphic = 0x10;
    static constexpr std::uint8_t Time = 0x14;
    static constexpr std::uint8_t Timestamp = 0x15;
    static constexpr std::uint8_t AutoIncrement = 0x16;
    static constexpr std::uint8_t Bcd = 0x17;
    static constexpr std::uint8_t Bytes = 0x18;

    // File versions and types.
    static constexpr std::uint8_t Version30 = 0x03;
    static constexpr std::uint8_t Version35 = 0x04;
    static constexpr std::uint8_t Version4 = 0x09;
    static constexpr std::uint8_t Version5 = 0x0B;
    static constexpr std::uint8_t Version7 = 0x0C;
    static constexpr std::uint8_t KeyedTable = 0;
    static constexpr std::uint8_t PrimaryIndex = 1;
    static constexpr std::uint8_t Table = 2;

    ParadoxBuilder& version(std::uint8_t version);
    ParadoxBuilder& fileType(std::uint8_t fileType);
    // Written only where the format has room for it (version 4 and later tables).
    ParadoxBuilder& codePage(std::uint16_t codePage);
    ParadoxBuilder& tableName(std::string name);
    ParadoxBuilder& field(std::uint8_t typeCode, std::uint8_t length, std::string name);
    // Overrides the stored field count (the descriptors written stay those of field()).
    ParadoxBuilder& fieldCount(std::int16_t count);
    // Overrides the header length; by default the bytes used rounded up to 2 KiB. A length
    // above the bytes used pads the file; one below them still leaves them all in the file.
    ParadoxBuilder& headerSize(std::uint16_t size);
    // Overrides the record size; by default the sum of the field widths.
    ParadoxBuilder& recordSize(std::uint16_t size);
    // 0 means not encrypted. Stored at 0x25 in 3.x, else at 0x5C with the marker at 0x25.
    ParadoxBuilder& passwordChecksum(std::uint32_t checksum);
    // Header facts that change no column: stored as given.
    ParadoxBuilder& recordCount(std::uint32_t count);
    ParadoxBuilder& keyFieldCount(std::int16_t count);
    ParadoxBuilder& autoIncrement(std::int32_t next);
    ParadoxBuilder& writeProtected(bool on);
    // Seconds since 1970; written only in version 4 and later tables.
    ParadoxBuilder& updateTime(std::uint32_t seconds);
    // Empty data blocks after the header, each blockKiB KiB.
    ParadoxBuilder& dataBlocks(std::uint16_t count, std::uint8_t blockKiB = 2);

    // Where the parts of the header start, for tests that damage one of them.
    std::size_t descriptorOffset() const;
    std::size_t namesOffset() const;
    std::size_t headerLength() const;
    // The bytes the header's content takes, before it is padded to the header length.
    std::size_t bytesUsed() const;

    std::vector<std::uint8_t> build() const;
    // Writes build() to a new file; throws std::runtime_error when that fails.
    void writeTo(const std::string& path) const;

private:
    struct Field {
        std::uint8_t typeCode;
        std::uint8_t length;
        std::string name;
    };

    bool hasNames() const;
    bool hasExtension() const;

    std::uint8_t m_version = Version7;
    std::uint8_t m_fileType = Table;
    std::uint16_t m_codePage = 1252;
    std::string m_tableName = "table.db";
    std::vector<Field> m_fields;
    std::optional<std::int16_t> m_fieldCount;
    std::optional<std::uint16_t> m_headerSize;
    std::optional<std::uint16_t> m_recordSize;
    std::uint32_t m_passwordChecksum = 0;
    std::uint16_t m_dataBlocks = 0;
    std::uint8_t m_blockKiB = 2;
    std::uint32_t m_recordCount = 0;
    std::int16_t m_keyFieldCount = 0;
    std::int32_t m_autoIncrement = 0;
    bool m_writeProtected = false;
    std::uint32_t m_updateTime = 0;
};
