#include "CsvWriter.h"

#include "ByteSet.h"
#include "ValueText.h"

namespace {

// The bytes that make a field need quotes, and NUL, which no text of the output may hold.
const ByteSet Special(",\"\r\n\0");

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
        out.append(text.substr(0, quote + 1)) += '"';
        text.remove_prefix(quote + 1);
    }
    out.append(text) += '"';
}

// One field, quoted when it must be, and always when it is empty so that it is not null.
void appendField(std::string& out, std::string_view text) {
    if (!text.empty() && Special.find(text) == text.size())
        out += text;
    else
        appendQuoted(out, text);
}

}  // namespace

CsvWriter::CsvWriter(RowOutput& output, const RowTarget& target, ProblemList& lost)
    : m_output(output), m_target(target), m_lost(lost) {}

void CsvWriter::start() {
    for (std::size_t i = 0; i < m_target.columns.size(); ++i) {
        if (i > 0)
            m_buffer += ',';
        appendField(m_buffer, m_target.columns[i]);
    }
    if (!m_target.deletedColumn.empty()) {
        if (!m_target.columns.empty())
            m_buffer += ',';
        appendField(m_buffer, m_target.deletedColumn);
    }
    m_buffer += "\r\n";
}

void CsvWriter::rows(const RowBatchView& batch) {
    const bool markDeleted = !m_target.deletedColumn.empty();
    for (std::size_t row = 0; row < batch.rows(); ++row) {
        const auto values = batch.row(row);
        for (std::size_t column = 0; column < values.size(); ++column) {
            if (column > 0)
                m_buffer += ',';
            const FieldValue& value = values[column];
            if (value.kind == ValueKind::Null)
                continue;
            if (value.kind == ValueKind::Text) {
                // One look finds both what needs quotes and a NUL, which is lost.
                if (!value.text.empty() && Special.find(value.text) == value.text.size())
                    m_buffer += value.text;
                else if (!lostNulText(value, batch.records[row], m_target.columns[column], m_lost))
                    appendQuoted(m_buffer, value.text);
                continue;
            }
            // Numbers, dates, booleans and hex never need quotes.
            appendPlainValue(m_buffer, value);
        }
        if (markDeleted) {
            if (!values.empty())
                m_buffer += ',';
            m_buffer += batch.deleted[row] ? "true" : "false";
        }
        m_buffer += "\r\n";
        if (m_buffer.size() >= FlushBytes) {
            m_output.write(m_buffer);
            m_buffer.clear();
        }
    }
}

void CsvWriter::finish() {
    m_output.write(m_buffer);
    m_buffer.clear();
}
