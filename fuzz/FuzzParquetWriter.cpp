// Feeds arbitrary columns and values to the Parquet writer through the export's join
// (ParquetRows), with small row groups, pages and dictionaries so that every cut is taken, and
// checks the file's frame. A null in a required column is answered as the export does: the same
// rows again with every column optional, which must then go through.
//
// Input: an options byte, a column-count byte, three bytes per column (kind, flags, digits),
// then values column by column, row by row, each after a tag byte (a multiple of 4: null).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "OutputSink.h"
#include "ParquetRows.h"

namespace {

class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool empty() const { return m_at >= m_bytes.size(); }
    std::uint8_t byte() { return empty() ? 0 : m_bytes[m_at++]; }
    std::int64_t integer() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 8) value |= std::uint64_t{byte()} << shift;
        return static_cast<std::int64_t>(value);
    }
    std::string_view text() {
        const std::size_t length = std::min<std::size_t>(byte(), m_bytes.size() - m_at);
        const auto* start = reinterpret_cast<const char*>(m_bytes.data() + m_at);
        m_at += length;
        return {start, length};
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

class MemorySink final : public OutputSink {
public:
    void write(std::string_view bytes) override { file.append(bytes); }
    std::string file;
};

constexpr std::array<ValueKind, 10> Kinds = {
    ValueKind::Null, ValueKind::Integer,   ValueKind::Decimal, ValueKind::Double, ValueKind::Date,
    ValueKind::Time, ValueKind::Timestamp, ValueKind::Boolean, ValueKind::Text,   ValueKind::Bytes};

FieldValue valueOf(ValueKind kind, Input& input) {
    FieldValue value;
    if (input.byte() % 4 == 0 || kind == ValueKind::Null) {
        return value;
    }
    value.kind = kind;
    switch (kind) {
        case ValueKind::Decimal:
        case ValueKind::Text:
        case ValueKind::Bytes:
            value.text = input.text();
            break;
        case ValueKind::Double: {
            const std::int64_t bits = input.integer();
            std::memcpy(&value.real, &bits, sizeof bits);
            break;
        }
        case ValueKind::Boolean:
            value.integer = input.byte() & 1;
            break;
        default:
            value.integer = input.integer();
            break;
    }
    return value;
}

void writeFile(const RowTarget& target, const std::vector<FieldValue>& values,
               const std::vector<std::uint64_t>& records, const ParquetWriterOptions& options,
               bool keepRequired) {
    MemorySink sink;
    ParquetFileWriter writer(sink, parquetColumns(target, keepRequired), options);
    ProblemList lost;
    ParquetRows rows(writer, target, lost);
    const std::vector<std::uint8_t> deleted(records.size(), 0);
    rows.rows({target.values.size(), values, records, deleted});
    writer.close();
    if (writer.rowsWritten() != static_cast<std::int64_t>(records.size())) {
        __builtin_trap();
    }
    // The frame: magic, footer, its length, magic; the footer inside the file.
    const std::string& file = sink.file;
    if (file.size() < 12 || file.compare(0, 4, "PAR1") != 0 ||
        file.compare(file.size() - 4, 4, "PAR1") != 0) {
        __builtin_trap();
    }
    std::uint32_t footer = 0;
    std::memcpy(&footer, file.data() + file.size() - 8, sizeof footer);
    if (footer == 0 || footer > file.size() - 12) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input({data, size});
    const std::uint8_t choices = input.byte();
    ParquetWriterOptions options;
    options.dictionary = (choices & 1) != 0;
    options.zstdLevel = (choices & 2) != 0 ? 1 : 0;
    options.pageBytes = std::size_t{16} << ((choices >> 2) & 3) * 5;
    options.rowGroupBytes = std::size_t{64} << ((choices >> 4) & 3) * 5;
    options.dictionaryBytes = (choices & 0x40) != 0 ? 32 : 4096;
    options.pageIndex = (choices & 0x80) == 0;

    RowTarget target;
    const std::size_t columns = 1 + input.byte() % 8;
    for (std::size_t index = 0; index < columns; ++index) {
        ValueColumn column;
        column.kind = Kinds[input.byte() % Kinds.size()];
        const std::uint8_t flags = input.byte();
        column.nullable = (flags & 1) == 0;
        column.integerBytes = integerBytesFor(flags >> 1 & 7);
        const std::uint8_t digits = input.byte();
        column.precision = digits % 42;
        column.scale = digits / 42;
        target.columns.push_back("c" + std::to_string(index));
        target.values.push_back(column);
    }

    std::vector<FieldValue> values;
    std::vector<std::uint64_t> records;
    while (!input.empty()) {
        for (const ValueColumn& column : target.values) values.push_back(valueOf(column.kind, input));
        records.push_back(records.size() + 1);
    }
    try {
        writeFile(target, values, records, options, true);
    } catch (const RequiredValueMissing&) {
        writeFile(target, values, records, options, false);
    }
    return 0;
}
