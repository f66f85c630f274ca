// Writes Thrift structures in the compact protocol, the encoding of every Parquet header and of
// the file's footer: field ids as deltas, integers as zigzag varints, lists with their element
// type up front.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ThriftCompactWriter {
public:
    // The compact protocol's type codes, in field headers and list headers.
    enum class Type : std::uint8_t {
        BoolTrue = 1,
        BoolFalse = 2,
        Byte = 3,
        I16 = 4,
        I32 = 5,
        I64 = 6,
        Binary = 8,
        List = 9,
        Struct = 12,
    };

    void fieldBool(std::int16_t id, bool value);
    void fieldByte(std::int16_t id, std::int8_t value);
    void fieldI16(std::int16_t id, std::int16_t value);
    void fieldI32(std::int16_t id, std::int32_t value);
    void fieldI64(std::int16_t id, std::int64_t value);
    void fieldBinary(std::int16_t id, std::string_view value);
    // A struct field: its fields follow, then endStruct().
    void fieldStruct(std::int16_t id);
    // An empty struct field, as the members of Parquet's unions often are.
    void fieldEmptyStruct(std::int16_t id);
    // A list field of count elements, written next with the element calls below.
    void fieldList(std::int16_t id, Type elementType, std::size_t count);

    void elementI32(std::int32_t value) { varint(zigzag(value)); }
    void elementI64(std::int64_t value) { varint(zigzag(value)); }
    // Elements of a list of booleans (element type BoolTrue): a byte each, 1 true, 2 false.
    void elementBool(bool value) { m_bytes += static_cast<char>(value ? Type::BoolTrue : Type::BoolFalse); }
    void elementBinary(std::string_view value);
    // A struct element of a list (also the outermost struct): its fields, then endStruct().
    void beginStruct();
    void endStruct();

    const std::string& bytes() const { return m_bytes; }
    std::string take() { return std::move(m_bytes); }

    static std::uint64_t zigzag(std::int64_t value) {
        return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    }

private:
    void fieldHeader(std::int16_t id, Type type);
    void varint(std::uint64_t value);

    std::string m_bytes;
    std::int16_t m_lastField = 0;
    std::vector<std::int16_t> m_outerLastFields;
};
