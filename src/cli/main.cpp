// tabulix-report: prints the structure report of each table named on the command line.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "BuildInfo.h"
#include "MessageText.h"
#include "StreamLines.h"
#include "StructureReport.h"
#include "Table.h"
#include "TerminalPassword.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

constexpr std::string_view Usage =
    "Usage: tabulix-report [--help] [--version] [--] TABLE...\n"
    "Prints the structure of each dBASE/FoxPro (.dbf) or Paradox (.db) table: number, name,\n"
    "size, kind and precision of every column.\n"
    "\n"
    "An encrypted Paradox table asks for its password on the terminal.\n"
    "Exit status: 0 when every table was reported, 1 when any failed, 2 for a usage error.\n";

std::string absolutePath(const std::string& argument) {
    std::error_code error;
    const auto path = std::filesystem::absolute(argument, error);
    return error ? argument : path.string();
}

// Reports one table on standard output; on failure writes the message to standard error.
bool reportTable(const std::string& argument) {
    TTable table;
    table.setPasswordPrompt(askPasswordOnTerminal);
    StreamLines lines;
    try {
        const std::string path = absolutePath(argument);
        table.setTableName(path);
        writeStructureReport(path, table, lines);
    } catch (const std::exception& error) {
        std::cerr << "tabulix-report: " << withFullStop(error.what()) << '\n';
        return false;
    }
    std::cout << lines.text() << std::flush;
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> tables;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            tables.push_back(argument);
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
    }
    if (tables.empty()) {
        std::cerr << "tabulix-report: no table given\n" << Usage;
        return ExitUsage;
    }

    bool allReported = true;
    for (const std::string& table : tables)
        allReported = reportTable(table) && allReported;
    return allReported ? ExitOk : ExitFailed;
}
