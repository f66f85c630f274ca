/*
 * Exports tables one at a time as visitOperands calls back with folders and tables. The
 * constructor opens the outputs shared by the run, table() passes each table to exportTable and
 * decides whether an error ends that table or the whole run, and reportLost tells what did not
 * survive. run() finishes the outputs in a fixed order and sets m_done last; without it the
 * destructor discards the script, database and CSV files. Messages, progress and rows may share a
 * terminal or standard output, so streams are flushed and the progress line cleared between them.
 */
#include "ExportRun.h"

#include "CheckText.h"
#include "EngineError.h"
#include "ExportLine.h"
#include "ParquetError.h"
#include "RunOperands.h"
#include "SqlNames.h"

namespace {

// A table's name as the start of a file name: no folder separator, never empty, hidden,
// "." or "..".
std::string csvBaseName(std::string name) {
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    // The underscore goes in front and nothing is dropped: "" becomes "_", ".." becomes "_..", and
    // "a/b" has already become "a_b".
    if (name.empty() || name.starts_with('.'))
        name.insert(0, "_");
    return name;
}

}  // namespace

ExportRun::ExportRun(const Options& options, PasswordSource passwords, StandardStreams& streams)
    : m_options(options),
      m_passwords(std::move(passwords)),
      m_streams(streams),
      m_export(*options.exportFormat),
      m_progress(false, false,
                 !(Progress::standardOutputIsTerminal() && options.output.value_or("-") == "-")) {
    // The caller must have set exportFormat, and output as well for Parquet, since both are
    // dereferenced unchecked.
    const ExportFormat format = *options.exportFormat;
    if (format == ExportFormat::Parquet) {
        m_parquet = std::make_unique<ParquetExport>(absolutePath(*options.output));
    } else if (format != ExportFormat::Csv && options.output && *options.output != "-") {
        // CSV files are made per table in exportTable. A PostgreSQL script without an output, or
        // with "-", leaves m_file null, and scriptOutput then falls back to standard output.
        // SQLite works directly on the file's temporary path until the commit.
        m_file = std::make_unique<OutputFile>(absolutePath(*options.output));
        if (format == ExportFormat::Sqlite)
            m_database.emplace(m_file->temporaryPath());
    }
    // Last: when the output cannot be made, no destructor takes the progress line back.
    m_streams.setProgress(&m_progress);
}

ExportRun::~ExportRun() {
    m_progress.clear();
    // The streams hold a pointer to a member about to be destroyed, so it is withdrawn even after
    // a successful run.
    m_streams.setProgress(nullptr);
    if (m_done)
        return;
    // The database lives in m_file's temporary file, so its connection is closed before that file
    // is discarded. The CSV files in the list were already committed, and are discarded all the
    // same.
    m_database.reset();
    for (const auto& file : m_csvFiles) file->discard();
    if (m_file)
        m_file->discard();
}

RowOutput& ExportRun::scriptOutput() {
    if (m_file)
        return *m_file;
    return m_standardOutput;
}

void ExportRun::run() {
    if (*m_options.exportFormat == ExportFormat::Sqlite) {
        // The lambda reads m_writingFolder when it is called, so it gives the folder of the table
        // being exported at that moment, not the one at setup.
        m_runTables.emplace(m_options).serveLaterTables(
            *m_export.sqlScript(), {nullptr, [this] { return m_writingFolder; }, {}});
    }
    if (m_parquet)
        m_parquet->planOutputs(RunTables(m_options));
    visitOperands(m_options, *this);
    // The script's end is written only after the last table, once pending messages are flushed,
    // since both may go to standard output.
    if (*m_options.exportFormat == ExportFormat::PostgreSql) {
        m_streams.flush();
        scriptOutput().write(m_export.scriptEnd());
    }
    // Closing comes before the commit, so that the file is put in place only when SQLite has
    // finished with it.
    if (m_database) {
        m_database->close();
        m_database.reset();
    }
    if (m_file)
        m_file->commit();
    if (m_parquet)
        m_parquet->finish();
    // An exception from any step above skips this line, and the destructor then takes the outputs
    // back.
    m_done = true;
}

bool ExportRun::toStandardOutput() const {
    // An absent output does not compare equal to "-", so the missing PostgreSQL output needs the
    // m_file test.
    return (*m_options.exportFormat == ExportFormat::PostgreSql && !m_file) ||
           m_options.output == "-";
}

void ExportRun::enterFolder(const std::string& path) {
    // Only the outermost folder becomes the root: on entering "data" and then "data/old" it stays
    // "data", until leaveFolder has brought the depth back to 0.
    if (m_walkDepth++ == 0)
        m_walkRoot = path;
}

void ExportRun::folderFailed(const std::string& path, const std::string& message) {
    m_failed = true;
    m_streams.writeMessage(message, path);
}

void ExportRun::table(const std::string& path, const TableFolder* folder) {
    // Set before the export starts, because the lambda given to serveLaterTables reads it during
    // the table's export.
    m_writingFolder = folder;
    try {
        exportTable(path, folder);
    } catch (const EngineError& error) {
        tableFailed(path, error.fault());
    } catch (const ParquetError& error) {
        tableFailed(path, error.what());
    } catch (const SqliteError& error) {
        // The table's rows were rolled back; the other tables of the database stay.
        tableFailed(path, std::string("SQLite refused the table: ") + error.what());
    } catch (const OutputFileError& error) {
        // CSV: the run stops; Parquet: the manifest says why and the next table follows.
        if (!m_parquet)
            throw;
        tableFailed(path, error.what());
    } catch (const RowValueLost& lost) {
        // A result made up for printing: no row counts, and one problem that occurred once, with
        // the lost value as its example.
        const CheckResult shown{0, 0, 0, {CheckProblem{lost.code, 1, {lost.example}}}, {}};
        // A file is removed; what already went to standard output cannot be taken back.
        m_streams.writeMessage(std::string("Stopped (--strict) at a value that cannot be written "
                                           "exactly; ") +
                                   (toStandardOutput() ? "what standard output already has is "
                                                         "incomplete, do not load it"
                                                       : "nothing is kept"),
                               path);
        m_streams.writeError(checkText(shown));
        // Thrown from inside a handler, so the other catch clauses here do not see it; it leaves
        // run() and ends the whole export.
        throw ExportStopped();
    }
}

void ExportRun::tableFailed(const std::string& path, const std::string& message) {
    m_failed = true;
    m_streams.writeMessage(message, path);
    // The failed table still gets a manifest entry, with the message but without facts or a file.
    if (m_parquet)
        m_parquet->record(path, nullptr, std::nullopt, {}, message);
}

void ExportRun::exportTable(const std::string& path, const TableFolder* folder) {
    TableExportRequest request;
    request.path = path;
    request.folder = folder;
    // The prompt may share the terminal with the progress line: take that away first.
    request.password = [this, prompt = m_passwords.prompt()](const std::string& tablePath,
                                                             bool retry) {
        m_progress.clear();
        return prompt(tablePath, retry);
    };
    request.checkPassword = !m_options.noPassword;
    request.encoding = m_options.encoding;
    request.includeDeleted = m_options.includeDeleted;
    request.strict = m_options.strict;
    ExportTable table = m_export.open(request);
    // Holds path by reference, which works because the table, and the callback with it, ends
    // before this call returns.
    table.read.control.progress = [this, &path](std::uint64_t done, std::uint64_t total) {
        m_progress.updateRows(done, total, path);
    };

    TableExportResult result;
    std::optional<std::string> parquetFile;  // the file written, below the output folder
    switch (*m_options.exportFormat) {
        case ExportFormat::PostgreSql:
            m_streams.flush();
            result = m_export.toScript(table, scriptOutput());
            break;
        case ExportFormat::Sqlite:
            result = m_export.toDatabase(table, *m_database);
            break;
        case ExportFormat::Csv: {
            if (*m_options.output == "-") {
                // Counted before the check, so the second table throws before it writes a row. The
                // plain runtime_error matches no handler in table() and stops the run.
                if (++m_tablesToStandardOutput > 1)
                    throw std::runtime_error(
                        "The output - (standard output) takes the rows of one table only");
                m_streams.flush();
                result = m_export.toCsv(table, m_standardOutput);
                break;
            }
            // Tables of one name from different folders each get a file of their own.
            auto file = std::make_unique<OutputFile>(
                absolutePath(*m_options.output) + "/" +
                m_csvNames.claim(csvBaseName(table.target.table)) + ".csv");
            result = m_export.toCsv(table, *file);
            // Committed at once, yet the handle is kept so that a later failure can still remove
            // the file.
            file->commit();
            m_csvFiles.push_back(std::move(file));
            break;
        }
        case ExportFormat::Parquet: {
            // A table named directly has no walk root and passes an empty string; one found in a
            // walk passes the outermost folder.
            parquetFile =
                m_parquet->claimOutput(path, m_walkDepth > 0 ? m_walkRoot : std::string());
            ProblemList writerLost;
            const RowReadResult read = m_parquet->writeTable(path, *parquetFile, table.facts,
                                                             table.target, table.read, writerLost);
            // Values can be lost both in reading and in the Parquet writer, so the two lists are
            // joined before the manifest and the report use them.
            result = {read.rows, read.deleted, joinedLost(read.lost, writerLost.take()), {}};
            m_parquet->record(path, &table.facts, parquetFile,
                              {result.rows, result.deleted, result.lost}, std::nullopt);
            break;
        }
    }
    m_progress.clear();
    reportLost(path, result);
}

void ExportRun::reportLost(const std::string& path, const TableExportResult& result) {
    const std::vector<std::string>& brokenKeys = result.ordinaryIndexes;
    for (const std::string& index : brokenKeys) {
        // A broken unique index counts as a loss too, so anyFailed() turns true although every row
        // was written.
        m_lostValues = true;
        m_streams.writeMessage(
            "The rows break a unique index, so it was made an ordinary one: " + index, path);
    }
    if (!result.lost.empty()) {
        m_lostValues = true;
        m_streams.writeMessage("Some values were written as null, or records are damaged", path);
        const CheckResult shown{result.rows, result.rows, result.deleted, result.lost, {}};
        m_streams.writeError(checkText(shown));
    }
    if (m_options.form != OutputForm::Json)
        return;
    // With JSON output each exported table gets a line, whether or not it lost anything.
    const std::string line = exportLine(path, result);
    // Standard output may carry the rows themselves.
    if (toStandardOutput())
        m_streams.writeError(line);
    else
        m_streams.writeOutput(line);
}
