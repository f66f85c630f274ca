/*
 * Turns the argument list into a ParsedOptions in two stages. One pass over the arguments fills
 * Options and checks single values; once it is through, the checks that need several options
 * together run one after another. Both stages share usageError: the first reason set ends the pass
 * and skips each check after it, so one run reports one error. The helpers hand their findings
 * back as return values or through that string, and nothing here prints or exits.
 */
#include "Options.h"

#include "CodePage.h"
#include "ReadableText.h"

// The extern declarations in Options.h give this and UsageHint external linkage; a const pointer
// defined at namespace scope without them would be local to this file. The option names are
// written out here by hand, so an option added to parseOptions needs its lines here too.
const char* const UsageText =
    "Usage: tabulix-report [OPTION]... [--] TABLE...\n"
    "       tabulix-report --recursive [OPTION]... [--] FOLDER...\n"
    "Prints the structure of each dBASE/FoxPro (.dbf) or Paradox (.db) table: number, name,\n"
    "size, kind and precision of every column.\n"
    "\n"
    "  -r, --recursive       report every table in the folders given and all their subfolders\n"
    "                        (*.dbf and *.db in any case, hidden files and folders left out,\n"
    "                        in byte order of the names)\n"
    "      --follow          follow symbolic links to folders while walking\n"
    "      --summary         count the tables found, reported and failed, on standard error\n"
    "      --password-file FILE\n"
    "                        the password of encrypted Paradox tables is the first line of\n"
    "                        FILE (- for standard input); else it is asked for on the terminal\n"
    "      --no-password     report encrypted Paradox tables from their header without\n"
    "                        asking for or checking the password (a password-not-checked\n"
    "                        warning says so)\n"
    "      --facts           after each report, everything the header states, and warnings\n"
    "      --json            the facts as JSON, one object per table and line\n"
    "      --sql=postgresql|sqlite\n"
    "                        a CREATE TABLE statement per table\n"
    "      --export=postgresql|sqlite|csv|parquet\n"
    "                        the rows too: a PostgreSQL script (standard output unless\n"
    "                        --output names a file), a new SQLite database (--output FILE),\n"
    "                        or one CSV file per table in the folder --output names (- for\n"
    "                        standard output, one table only), or one Parquet file per table\n"
    "                        in the folder --output names (each at its path below the folder\n"
    "                        given) with a manifest.jsonl; with --json a line per table\n"
    "                        says how many rows were written and which values were lost\n"
    "      --output FILE|FOLDER\n"
    "                        where --export writes: a file for postgresql and sqlite, a\n"
    "                        folder for csv and parquet; never over a file that exists\n"
    "      --include-deleted with --export: deleted records too, in a column that marks them\n"
    "      --strict          with --export: stop at the first value that cannot be written\n"
    "                        exactly, and remove what was written\n"
    "      --check           read every record and memo of each table and say whether it is\n"
    "                        sound or what is damaged (plain or with --json)\n"
    "      --encoding NAME   read column names in the code page NAME (an iconv name, such as\n"
    "                        cp866 or cp1251)\n"
    "  -h, --help            show this help\n"
    "      --version         show the version\n"
    "\n"
    "Exit status: 0 when every table was reported (with --check: and is sound; with --export:\n"
    "and every value was written exactly), 1 when any failed (or has a problem, or lost a\n"
    "value), 2 for a usage error.\n";

// Ends in a newline of its own, unlike the reasons put into usageError.
const char* const UsageHint = "Try 'tabulix-report --help' for more information.\n";

namespace {

// "--name=value" or "--name value"; false when the option is not this one.
bool takeValue(const std::vector<std::string>& arguments, std::size_t& i, std::string_view name,
               std::string_view what, std::optional<std::string>& value, std::string& error) {
    // A reference into the vector, not to the position: it still names this argument after i moves
    // on to the value.
    const std::string& argument = arguments[i];
    // The character after the name must be '=', so that a longer option with the same start is not
    // taken for this one. With name "--export", "--export=csv" has '=' at index 8 and the value
    // starts at 9, "csv"; "--exports=csv" has 's' there and falls through.
    if (argument.size() > name.size() && argument.starts_with(name) &&
        argument[name.size()] == '=') {
        // "--output=" yields an empty string, not a missing value; the checks after the pass tell
        // the two apart.
        value = argument.substr(name.size() + 1);
        return true;
    }
    // Names are compared whole, so an abbreviation such as "--out" is no match.
    if (argument != name)
        return false;
    // The next argument is the value whatever it starts with, which is what lets "--output -" name
    // standard output. When there is none, value keeps what it held before, and only error tells
    // the caller.
    if (i + 1 >= arguments.size())
        error = "Option " + std::string(name) + " needs " + std::string(what);
    else
        value = arguments[++i];
    // True even when the value is missing: the option was recognised, and false would send the
    // caller on to report it as unknown.
    return true;
}

// Exact, case-sensitive match; empty for any other name, which the caller turns into the usage
// error.
std::optional<SqlDialect> sqlDialect(const std::string& name) {
    if (name == "postgresql")
        return SqlDialect::PostgreSql;
    if (name == "sqlite")
        return SqlDialect::Sqlite;
    return std::nullopt;
}

// Like sqlDialect, matches exactly and returns empty for an unknown name. The names accepted here
// are repeated in the messages of parseOptions and in UsageText.
std::optional<ExportFormat> exportFormat(const std::string& name) {
    if (name == "postgresql")
        return ExportFormat::PostgreSql;
    if (name == "sqlite")
        return ExportFormat::Sqlite;
    if (name == "csv")
        return ExportFormat::Csv;
    if (name == "parquet")
        return ExportFormat::Parquet;
    return std::nullopt;
}

// What the export options need of each other and of the rest; empty when they agree.
std::string exportConflict(const Options& options, bool formChosen) {
    // Without --export, the options that only shape an export are refused rather than ignored.
    if (!options.exportFormat) {
        if (options.output || options.includeDeleted || options.strict)
            return "The options --output, --include-deleted and --strict go with --export";
        return {};
    }
    // formChosen separates the default Report form, which an export accepts, from a form asked
    // for: --json passes, while --sql=sqlite with --export=csv is refused.
    if (options.check || (formChosen && options.form != OutputForm::Json))
        return "The option --export goes with the plain form or --json, not --check, --sql or "
               "--facts";
    // Must precede the checks below, which ask only whether an output is present or is "-" and
    // would let an empty name through.
    if (options.output && options.output->empty())
        return "Option --output needs a file name";
    // An absent optional never equals "-", so both cases have to be tested. Parquet needs a real
    // folder because several files go into it.
    if (*options.exportFormat == ExportFormat::Parquet &&
        (!options.output || options.output == "-"))
        return "The option --export=parquet needs --output FOLDER";
    // PostgreSQL alone may go without --output. Parquet was settled above, so the formats left
    // here are SQLite and CSV.
    if (*options.exportFormat != ExportFormat::PostgreSql && !options.output)
        return *options.exportFormat == ExportFormat::Sqlite
                   ? "The option --export=sqlite needs --output FILE"
                   : "The option --export=csv needs --output FOLDER (or - for standard output)";
    // The output is known to be present by now. "-" stays allowed for CSV and PostgreSQL.
    if (*options.exportFormat == ExportFormat::Sqlite && options.output == "-")
        return "The option --export=sqlite writes a file, not standard output";
    return {};
}

}  // namespace

// Later values replace earlier ones for options that take a value, except that a second, different
// output form is an error. With a usage error, options may be only partly filled and is not meant
// to be run.
ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options& options = parsed.options;
    bool optionsEnded = false;
    // Needed beside options.form, whose default value alone cannot show whether a form was named.
    bool formChosen = false;
    // One output form per run; naming the same one twice is no conflict.
    auto chooseForm = [&](OutputForm form, SqlDialect dialect) {
        // The dialect counts too: --sql=postgresql followed by --sql=sqlite has the same form
        // twice but is still a conflict.
        if (formChosen && (form != options.form || dialect != options.dialect))
            parsed.usageError = "The options --json, --sql and --facts exclude each other";
        formChosen = true;
        options.form = form;
        options.dialect = dialect;
    };
    std::optional<std::string> encoding;
    std::optional<std::string> sql;
    std::optional<std::string> exported;
    // takeValue also advances i when it uses up the following argument as a value.
    for (std::size_t i = 0; i < arguments.size() && parsed.usageError.empty(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is an operand, not an option. After "--" everything is one, so a table called
        // "--json" can still be named.
        if (optionsEnded || !argument.starts_with('-') || argument == "-") {
            options.operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Answers at once, before the later arguments and the combined checks: "--help
            // --bogus" shows the help, while "--bogus --help" has already stopped at the unknown
            // option.
            parsed.action = ParsedOptions::Action::Help;
            return parsed;
        } else if (argument == "--version") {
            parsed.action = ParsedOptions::Action::Version;
            return parsed;
        } else if (argument == "--recursive" || argument == "-r") {
            options.recursive = true;
        } else if (argument == "--follow") {
            options.follow = true;
        } else if (argument == "--check") {
            options.check = true;
        } else if (argument == "--summary") {
            options.summary = true;
        } else if (argument == "--no-password") {
            options.noPassword = true;
        } else if (argument == "--include-deleted") {
            options.includeDeleted = true;
        } else if (argument == "--strict") {
            options.strict = true;
        } else if (takeValue(arguments, i, "--export", "a format: postgresql, sqlite, csv or parquet",
                             exported, parsed.usageError)) {
            // When the value was missing, exported may still be empty and must not be dereferenced
            // below.
            if (!parsed.usageError.empty())
                break;
            options.exportFormat = exportFormat(*exported);
            if (!options.exportFormat)
                parsed.usageError = "Unknown export format " + readableText(*exported) +
                                    ": postgresql, sqlite, csv or parquet";
        } else if (takeValue(arguments, i, "--output", "a file or folder name", options.output,
                             parsed.usageError) ||
                   takeValue(arguments, i, "--password-file", "a file name", options.passwordFile,
                             parsed.usageError) ||
                   takeValue(arguments, i, "--encoding", "a code page name", encoding,
                             parsed.usageError)) {
        } else if (argument == "--json") {
            // --json and --facts have no dialect of their own; passing the same fixed one each
            // time keeps a repeated option from looking like a conflict in chooseForm.
            chooseForm(OutputForm::Json, SqlDialect::PostgreSql);
        } else if (argument == "--facts") {
            chooseForm(OutputForm::ReportAndFacts, SqlDialect::PostgreSql);
        } else if (takeValue(arguments, i, "--sql", "a dialect: postgresql or sqlite", sql,
                             parsed.usageError)) {
            // As for --export: sql may hold nothing when its value was missing.
            if (!parsed.usageError.empty())
                break;
            if (const std::optional<SqlDialect> dialect = sqlDialect(*sql))
                chooseForm(OutputForm::Sql, *dialect);
            else
                parsed.usageError =
                    "Unknown SQL dialect " + readableText(*sql) + ": postgresql or sqlite";
        } else {
            // Only the name: what follows '=' may be a secret typed in the wrong place.
            parsed.usageError =
                "Unknown option " + readableText(argument.substr(0, argument.find('=')));
        }
    }
    // From here on each check runs only while no error is set, so their order decides which reason
    // is shown when several apply.
    if (parsed.usageError.empty() && options.operands.empty())
        parsed.usageError = options.recursive ? "No folder is named" : "No table is named";
    if (parsed.usageError.empty() && options.follow && !options.recursive)
        parsed.usageError = "The option --follow works only with --recursive";
    // Refuses --check with --sql or --facts. Together with --export it is refused by
    // exportConflict.
    if (parsed.usageError.empty() && options.check && options.form != OutputForm::Report &&
        options.form != OutputForm::Json)
        parsed.usageError = "The option --check goes with the plain form or --json";
    if (parsed.usageError.empty())
        parsed.usageError = exportConflict(options, formChosen);
    if (parsed.usageError.empty() && options.passwordFile && options.passwordFile->empty())
        parsed.usageError = "Option --password-file needs a file name";
    if (parsed.usageError.empty() && options.passwordFile && options.noPassword)
        parsed.usageError = "The options --no-password and --password-file exclude each other";
    // Kept in a local until the name is known to be valid, so options.encoding stays empty, each
    // table deciding for itself, unless a usable name was given.
    if (parsed.usageError.empty() && encoding) {
        if (isKnownEncoding(*encoding))
            options.encoding = *encoding;
        else
            parsed.usageError = "Unknown encoding " + readableText(*encoding);
    }
    // The action follows from the message alone; a check added above needs only to set usageError.
    if (!parsed.usageError.empty())
        parsed.action = ParsedOptions::Action::UsageError;
    return parsed;
}
