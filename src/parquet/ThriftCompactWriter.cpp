/*
 * Builds the bytes of nested Thrift structures by appending to one buffer. Each field call writes
 * a header first, then its value. Headers hold the distance from the previous field id, so the
 * writer remembers the last id of the open struct and stacks those of the structs around it; every
 * begin therefore needs its matching end.
 */
#include "ThriftCompactWriter.h"

// Seven bits per byte, lowest first, the high bit set while more follow: 300 becomes AC 02.
void ThriftCompactWriter::varint(std::uint64_t value) {
    while (value >= 0x80) {
        m_bytes += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    m_bytes += static_cast<char>(value);
}

void ThriftCompactWriter::fieldHeader(std::int16_t id, Type type) {
    // Field 4 after field 1 with type I32 packs into one byte, 0x35. A step backwards, or one
    // above 15, does not fit the four bits, so the id itself follows the type.
    const int delta = id - m_lastField;
    if (delta > 0 && delta <= 15) {
        m_bytes += static_cast<char>((delta << 4) | static_cast<int>(type));
    } else {
        m_bytes += static_cast<char>(type);
        varint(zigzag(id));
    }
    m_lastField = id;
}

void ThriftCompactWriter::fieldBool(std::int16_t id, bool value) {
    // The type code carries the value; no byte follows the header.
    fieldHeader(id, value ? Type::BoolTrue : Type::BoolFalse);
}

void ThriftCompactWriter::fieldByte(std::int16_t id, std::int8_t value) {
    fieldHeader(id, Type::Byte);
    m_bytes += static_cast<char>(value);
}

void ThriftCompactWriter::fieldI16(std::int16_t id, std::int16_t value) {
    fieldHeader(id, Type::I16);
    varint(zigzag(value));
}

void ThriftCompactWriter::fieldI32(std::int16_t id, std::int32_t value) {
    fieldHeader(id, Type::I32);
    varint(zigzag(value));
}

void ThriftCompactWriter::fieldI64(std::int16_t id, std::int64_t value) {
    fieldHeader(id, Type::I64);
    varint(zigzag(value));
}

void ThriftCompactWriter::fieldBinary(std::int16_t id, std::string_view value) {
    fieldHeader(id, Type::Binary);
    elementBinary(value);
}

void ThriftCompactWriter::elementBinary(std::string_view value) {
    varint(value.size());
    m_bytes += value;
}

void ThriftCompactWriter::fieldStruct(std::int16_t id) {
    fieldHeader(id, Type::Struct);
    beginStruct();
}

void ThriftCompactWriter::fieldEmptyStruct(std::int16_t id) {
    fieldStruct(id);
    endStruct();
}

void ThriftCompactWriter::fieldList(std::int16_t id, Type elementType, std::size_t count) {
    fieldHeader(id, Type::List);
    // Short lists carry their size in the header byte; longer ones say 15 and follow with it.
    if (count < 15) {
        m_bytes += static_cast<char>((count << 4) | static_cast<std::size_t>(elementType));
    } else {
        m_bytes += static_cast<char>(0xF0 | static_cast<int>(elementType));
        varint(count);
    }
}

void ThriftCompactWriter::beginStruct() {
    // Ids count from zero again inside the struct, so the outer position is kept for the fields
    // after it.
    m_outerLastFields.push_back(m_lastField);
    m_lastField = 0;
}

void ThriftCompactWriter::endStruct() {
    // The zero byte is the stop marker that tells a reader the struct has no more fields.
    m_bytes += '\0';
    m_lastField = 0;
    if (!m_outerLastFields.empty()) {
        m_lastField = m_outerLastFields.back();
        m_outerLastFields.pop_back();
    }
}
