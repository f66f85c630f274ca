#include "TableOutput.h"

#include "FactsJson.h"
#include "FactsText.h"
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
    return {};  // the run's SqlScript writes the statements, in the order of the tables
}

std::string failureOutput(const std::string& path, const std::string& message,
                          const Options& options) {
    if (options.form != OutputForm::Json)
        return {};
    return errorJson(path, message) + "\n";
}
