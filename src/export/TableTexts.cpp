// One table's text in each form tabulix-report prints it, so the window shows and copies the
// very same text.
#include "TableTexts.h"

#include "CheckText.h"
#include "FactsJson.h"
#include "FactsText.h"
#include "ReadableText.h"
#include "ReportLines.h"
#include "StructureReport.h"
#include "Table.h"

void addLines(std::string_view text, ReportLines& lines) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // With no break left, end is npos and substr takes the rest. "a\n\nb" gives "a", an empty
        // line and "b"; "a\n" gives "a" alone.
        lines.Add(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

void writeReportWithFacts(std::string_view path, TTable& table, ReportLines& lines) {
    writeStructureReport(path, table, lines);
    // Facts are read only after the report, which is what opens the table and fills them.
    addLines(factsText(table.Facts()), lines);
    lines.Add({});
}

std::string jsonLine(const std::string& path, const TableFacts& facts) {
    return factsJson(path, facts) + "\n";
}

std::string sqlStatement(const TableFacts& facts, SqlDialect dialect) {
    return createTableSql(facts, dialect) + "\n";
}

// The window's checkVerdict cuts this exact prefix off again, so both must change together.
std::string checkLine(const std::string& path, const CheckResult& result) {
    return readableText(path) + ": " + checkText(result);
}
