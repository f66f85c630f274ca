// tabulix-report: prints the structure report of each table named on the command line.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "BuildInfo.h"
#include "CodePage.h"
#include "CreateTableSql.h"
#include "FactsJson.h"
#include "FactsText.h"
#include "MessageText.h"
#include "ReadableText.h"
#include "StreamLines.h"
#include "StructureReport.h"
#include "Table.h"
#include "TerminalPassword.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

constexpr std::string_view EncodingPrefix = "--encoding=";

constexpr std::string_view Usage =
    "Usage: tabulix-report [OPTION]... [--] TABLE...\n"
    "Prints the structure of each dBASE/FoxPro (.dbf) or Paradox (.db) table: number, name,\n"
    "size, kind and precision of every column.\n"
    "\n"
    "  --facts                 after the report, everything the header states, and warnings\n"
    "  --json                  the facts as JSON, one object per table and line\n"
    "  --sql=postgresql|sqlite a CREATE TABLE statement per table\n"
    "  --encoding NAME         read the column names in this code page (iconv name)\n"
    "  --help, --version\n"
    "\n"
    "An encrypted Paradox table asks for its password on the terminal.\n"
    "Exit status: 0 when every table was reported, 1 when any failed, 2 for a usage error.\n";

std::string absolutePath(const std::string& argument) {
    std::error_code error;
    const auto path = std::filesystem::absolute(argument, error);
    return error ? argument : path.string();
}

enum class OutputForm { Report, ReportAndFacts, Json, Sql };

struct OutputOptions {
    OutputForm form = OutputForm::Report;
    SqlDialect dialect = SqlDialect::PostgreSql;
    std::string encoding;  // empty: each table decides
};

// The table's output in the chosen form; throws when the table cannot be opened.
std::string tableOutput(const std::string& path, TTable& table, const OutputOptions& options) {
    if (options.form == OutputForm::Report || options.form == OutputForm::ReportAndFacts) {
        StreamLines lines;
        writeStructureReport(path, table, lines);
        if (options.form == OutputForm::Report)
            return lines.text();
        return lines.text() + factsText(table.Facts()) + "\n";
    }
    table.setActive(true);
    table.setActive(false);
    if (options.form == OutputForm::Json)
        return factsJson(path, table.Facts()) + "\n";
    return createTableSql(table.Facts(), options.dialect) + "\n";
}

// Writes one table's output to standard output; on failure writes the message to standard
// error (and, in JSON, an error object to standard output).
bool reportTable(const std::string& argument, const OutputOptions& options) {
    TTable table;
    table.setPasswordPrompt(askPasswordOnTerminal);
    table.setEncoding(options.encoding);
    const std::string path = absolutePath(argument);
    std::string output;
    try {
        table.setTableName(path);
        output = tableOutput(path, table, options);
    } catch (const std::exception& error) {
        std::cerr << "tabulix-report: " << withFullStop(error.what()) << '\n';
        if (options.form == OutputForm::Json)
            std::cout << errorJson(path, error.what()) << '\n' << std::flush;
        return false;
    }
    std::cout << output << std::flush;
    return true;
}

// Chooses the output form once; a second choice is a usage error.
bool chooseForm(OutputOptions& options, OutputForm form) {
    if (options.form != OutputForm::Report)
        return false;
    options.form = form;
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> tables;
    OutputOptions options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        bool formChosen = true;
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            tables.push_back(argument);
        } else if (argument == "--json") {
            formChosen = chooseForm(options, OutputForm::Json);
        } else if (argument == "--facts") {
            formChosen = chooseForm(options, OutputForm::ReportAndFacts);
        } else if (argument == "--sql=postgresql" || argument == "--sql=sqlite") {
            options.dialect =
                argument == "--sql=sqlite" ? SqlDialect::Sqlite : SqlDialect::PostgreSql;
            formChosen = chooseForm(options, OutputForm::Sql);
        } else if (argument == "--encoding" || argument.starts_with(EncodingPrefix)) {
            if (argument == "--encoding" && i + 1 == argc) {
                std::cerr << "tabulix-report: --encoding needs a code page name\n" << Usage;
                return ExitUsage;
            }
            options.encoding =
                argument == "--encoding" ? argv[++i] : argument.substr(EncodingPrefix.size());
            if (!isKnownEncoding(options.encoding)) {
                std::cerr << "tabulix-report: unknown encoding " << readableText(options.encoding)
                          << '\n';
                return ExitUsage;
            }
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            std::cout << Usage;
            return ExitOk;
        } else if (argument == "--version") {
            std::cout << "tabulix-report " << BuildInfo::Version << '\n';
            return ExitOk;
        } else {
            std::cerr << "tabulix-report: unknown option " << argument << '\n' << Usage;
            return ExitUsage;
        }
        if (!formChosen) {
            std::cerr << "tabulix-report: --json, --sql and --facts exclude each other\n" << Usage;
            return ExitUsage;
        }
    }
    if (tables.empty()) {
        std::cerr << "tabulix-report: no table given\n" << Usage;
        return ExitUsage;
    }

    bool allReported = true;
    for (const std::string& table : tables)
        allReported = reportTable(table, options) && allReported;
    return allReported ? ExitOk : ExitFailed;
}
