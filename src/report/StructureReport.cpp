#include "StructureReport.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>

#include "BuildInfo.h"
#include "ReadableText.h"
#include "ReportLines.h"
#include "TableStructure.h"

namespace {

// Closes the table however the report ends.
class TableCloser {
public:
    explicit TableCloser(TableStructure& table) : m_table(table) {}
    ~TableCloser() { m_table.setActive(false); }
    TableCloser(const TableCloser&) = delete;
    TableCloser& operator=(const TableCloser&) = delete;

private:
    TableStructure& m_table;
};

// Builds each line in one buffer reused for the whole report: a wide table has over a thousand
// lines, and a fresh string for each cost more than reading the header.
class LineBuilder {
public:
    explicit LineBuilder(ReportLines& lines) : m_lines(lines) {}

    void add(std::string_view label, std::string_view value, std::string_view tail = {}) {
        m_line.assign(label);
        m_line += value;
        m_line += tail;
        m_lines.Add(m_line);
    }
    void add(std::string_view label, std::int64_t number) {
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
        add(label, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }

private:
    ReportLines& m_lines;
    std::string m_line;
};

}  // namespace

void writeStructureReport(std::string_view selectedPath, TableStructure& table,
                          ReportLines& lines) {
    if (selectedPath.empty())
        return;

    table.setActive(true);
    TableCloser closer(table);

    lines.Clear();
    LineBuilder line(lines);
    // A file name is bytes: one that is not UTF-8 or holds a line break still gives one line.
    line.add("The fields of table ", readableText(table.TableName()), " are :");
    lines.Add("");
    int number = 1;
    for (const TFieldDef& field : table.FieldDefs()) {
        line.add("Field ", number++);
        line.add("+- Field name   = ", field.Name);
        line.add("+- Size of field  = ", field.Size);
        line.add("+- Type of field = ", FieldTypeDescriptions.at(field.DataType));
        line.add("+- Precision     = ", field.Precision);
        lines.Add("");
    }
    lines.Add("");
    line.add("Structure printed with (Tabulix) ", BuildInfo::CopyrightNotice, " ");
    lines.Add("");
}
