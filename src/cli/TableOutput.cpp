#include "TableOutput.h"

#include "CheckJson.h"
#include "CheckText.h"
#include "FactsJson.h"
#include "FactsText.h"
#include "ReadableText.h"
#include "StreamLines.h"
#include "StructureReport.h"

std::string tableOutput(const std::string& path, TTable& table, const Options& options) {
    if (options.form == OutputForm::Report || options.form == OutputForm::ReportAndFacts) {
        StreamLines lines;
        writeStructureReport(path, table, lines);
        std::string text = lines.takeText();
        if (options.form == OutputForm::ReportAndFacts)
            text += factsText(table.Facts()) + "\n";
        return text;
    }
    table.setActive(true);
    table.setActive(false);
    if (options.form == OutputForm::Json)
        return factsJson(path, table.Facts()) + "\n";
    return createTableSql(table.Facts(), options.dialect) + "\n";
}

std::string checkOutput(const std::string& path, TTable& table, const Options& options,
                        const CheckControl& control, bool& sound) {
    table.setActive(true);
    table.setActive(false);
    const CheckResult result = checkTable(table.Facts(), control);
    sound = result.sound();
    if (options.form == OutputForm::Json)
        return withCheckJson(factsJson(path, table.Facts()), result) + "\n";
    return readableText(path) + ": " + checkText(result);
}

std::string failureOutput(const std::string& path, const std::string& message,
                          const Options& options) {
    if (options.form != OutputForm::Json)
        return {};
    return errorJson(path, message) + "\n";
}
