#include "StructureReport.h"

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

std::string labelled(std::string_view label, std::string_view value) {
    std::string line(label);
    line += value;
    return line;
}

}  // namespace

void writeStructureReport(std::string_view selectedPath, TableStructure& table,
                          ReportLines& lines) {
    if (selectedPath.empty())
        return;

    table.setActive(true);
    TableCloser closer(table);

    lines.Clear();
    // A file name is bytes: one that is not UTF-8 or holds a line break still gives one line.
    lines.Add(labelled("The fields of table ", readableText(table.TableName())) + " are :");
    lines.Add("");
    int number = 1;
    for (const TFieldDef& field : table.FieldDefs()) {
        lines.Add("Field " + std::to_string(number++));
        lines.Add(labelled("+- Field name   = ", field.Name));
        lines.Add(labelled("+- Size of field  = ", std::to_string(field.Size)));
        lines.Add(labelled("+- Type of field = ", FieldTypeDescriptions.at(field.DataType)));
        lines.Add(labelled("+- Precision     = ", std::to_string(field.Precision)));
        lines.Add("");
    }
    lines.Add("");
    lines.Add(labelled("Structure printed with (Tabulix) ", BuildInfo::CopyrightNotice) + " ");
    lines.Add("");
}
