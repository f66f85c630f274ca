/*
 * Turns one table, its check or its failure into the text for the chosen output form. Tables are
 * opened and closed again before their facts are read, and the result is returned, not written.
 */
#include "TableOutput.h"

#include "CheckJson.h"
#include "CheckText.h"
#include "FactsJson.h"
#include "FactsText.h"
#include "ReadableText.h"
#include "StreamLines.h"
#include "StructureReport.h"
#include "TableTexts.h"

std::string tableOutput(const std::string& path, TTable& table, const Options& options) {
    // Both report forms return before the open and close below, which serve the remaining forms.
    if (options.form == OutputForm::Report || options.form == OutputForm::ReportAndFacts) {
        StreamLines lines;
        if (options.form == OutputForm::ReportAndFacts)
            writeReportWithFacts(path, table, lines);
        else
            writeStructureReport(path, table, lines);
        return lines.takeText();
    }
    table.setActive(true);
    table.setActive(false);
    if (options.form == OutputForm::Json)
        return jsonLine(path, table.Facts());
    return {};  // the run's SqlScript writes the statements, in the order of the tables
}

std::string checkOutput(const std::string& path, TTable& table, const Options& options,
                        const CheckControl& control, bool& sound) {
    // If opening or checking throws, sound keeps the value the caller gave it.
    table.setActive(true);
    table.setActive(false);
    const CheckResult result = checkTable(table.Facts(), control);
    // Set before the form is looked at, so both kinds of output report it.
    sound = result.sound();
    if (options.form == OutputForm::Json)
        return withCheckJson(factsJson(path, table.Facts()), result) + "\n";
    return checkLine(path, result);
}

std::string failureOutput(const std::string& path, const std::string& message,
                          const Options& options) {
    if (options.form != OutputForm::Json)
        return {};
    return errorJson(path, message) + "\n";
}
