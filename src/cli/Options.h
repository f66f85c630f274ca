// The companion's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CreateTableSql.h"
#include "ExportFormat.h"

enum class OutputForm { Report, ReportAndFacts, Json, Sql };

struct Options {
    std::vector<std::string> operands;  // tables, or folders with recursive
    bool recursive = false;
    bool follow = false;
    bool summary = false;
    bool check = false;  // read every record and memo and say what is damaged
    std::optional<std::string> passwordFile;  // "-" is standard input
    bool noPassword = false;  // encrypted Paradox tables from the header, password not checked
    std::string encoding;                     // iconv name; empty: each table decides
    OutputForm form = OutputForm::Report;
    SqlDialect dialect = SqlDialect::PostgreSql;
    // --export: the rows too, into the file or folder output names ("-": standard output).
    std::optional<ExportFormat> exportFormat;
    std::optional<std::string> output;
    bool includeDeleted = false;
    bool strict = false;  // stop at the first value that cannot be written exactly
};

// What the command line asks for: a run, or one of the answers that end it at once.
struct ParsedOptions {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    Options options;
    std::string usageError;  // readable, without the program name
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

extern const char* const UsageText;
// One line after a usage error's reason: where the whole help is.
extern const char* const UsageHint;
