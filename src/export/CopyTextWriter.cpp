#include "CopyTextWriter.h"

#include "ByteSet.h"
#include "SqlNames.h"
#include "ValueText.h"

namespace {

// The bytes that end a field or a line, the backslash that starts an escape, and NUL, which no
// text of the output may hold.
const ByteSet Special("\\\t\n\r\0");

// Text as one COPY field, the escapes written for the bytes that need them; from is where the
// first of them lies.
void appendEscaped(std::string& out, std::string_view text, std::size_t from) {
    for (; from < text.size(); from = Special.find(text)) {
        out.append(text.substr(0, from));
        const char c = text[from];
        out += '\\';
        out += c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c;
        text.remove_prefix(from + 1);
    }
    out.append(text);
}

// One value as a COPY field; text that PostgreSQL cannot hold goes to lost, written as null.
// Called in one place, so that it is inlined there: it runs for every value.
void appendValue(std::string& out, const FieldValue& value, std::uint64_t record,
                 std::string_view column, ProblemList& lost) {
    switch (value.kind) {
        case ValueKind::Null:
            out += "\\N";
            return;
        case ValueKind::Text: {
            // One look finds both what needs escapes and a NUL, which is lost.
            const std::size_t special = Special.find(value.text);
            if (special == value.text.size())
                out += value.text;
            else if (lostNulText(value, record, column, lost))
                out += "\\N";
            else
                appendEscaped(out, value.text, special);
            return;
        }
        case ValueKind::Bytes:
            // The hex form's own backslash, escaped for COPY.
            out += '\\';
            appendHex(out, value.text);
            return;
        default:
            appendPlainValue(out, value);
    }
}

}  // namespace

CopyTextWriter::CopyTextWriter(RowOutput& output, const RowTarget& target, ProblemList& lost)
    : m_output(output), m_target(target), m_lost(lost) {}

void CopyTextWriter::start() {
    std::string columns;
    for (const std::string& column : m_target.columns)
        columns += (columns.empty() ? "" : ", ") + quotedIdentifier(column);
    if (!m_target.deletedColumn.empty())
        columns += (columns.empty() ? "" : ", ") + quotedIdentifier(m_target.deletedColumn);
    // A table without columns takes no list: each empty line is a row.
    m_output.write("COPY " + quotedIdentifier(m_target.table) +
                   (columns.empty() ? "" : " (" + columns + ")") + " FROM stdin;\n");
}

void CopyTextWriter::rows(const RowBatchView& batch) {
    const bool markDeleted = !m_target.deletedColumn.empty();
    for (std::size_t row = 0; row < batch.rows(); ++row) {
        const auto values = batch.row(row);
        for (std::size_t column = 0; column < values.size(); ++column) {
            if (column > 0)
                m_buffer += '\t';
            appendValue(m_buffer, values[column], batch.records[row], m_target.columns[column],
                        m_lost);
        }
        if (markDeleted) {
            if (!values.empty())
                m_buffer += '\t';
            m_buffer += batch.deleted[row] ? 't' : 'f';
        }
        m_buffer += '\n';
        if (m_buffer.size() >= FlushBytes) {
            m_output.write(m_buffer);
            m_buffer.clear();
        }
    }
}

void CopyTextWriter::finish() {
    m_buffer += "\\.\n";
    m_output.write(m_buffer);
    m_buffer.clear();
}
