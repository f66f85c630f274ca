#include "ExportRun.h"

#include <algorithm>

#include "CheckJson.h"
#include "CheckText.h"
#include "CopyTextWriter.h"
#include "CsvWriter.h"
#include "EngineError.h"
#include "JsonString.h"
#include "ParquetError.h"
#include "RowScriptSql.h"
#include "RunOperands.h"
#include "SqlNames.h"
#include "SqliteRowWriter.h"
#include "Table.h"

namespace {

// A table's name as the start of a file name: no folder separator, never empty, hidden,
// "." or "..".
std::string csvBaseName(std::string name) {
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    if (name.empty() || name.starts_with('.'))
        name.insert(0, "_");
    return name;
}

// One list of lost values from the reader's and the writer's, codes kept once.
std::vector<CheckProblem> joined(std::vector<CheckProblem> read,
                                 std::vector<CheckProblem> written) {
    for (CheckProblem& problem : written) {
        auto same = std::find_if(read.begin(), read.end(), [&problem](const CheckProblem& known) {
            return known.code == problem.code;
        });
        if (same == read.end()) {
            read.push_back(std::move(problem));
            continue;
        }
        same->count += problem.count;
        for (CheckExample& example : problem.examples) {
            if (same->examples.size() < MaxExamples)
                same->examples.push_back(std::move(example));
        }
    }
    return read;
}

// Every writer has one shape: start, the rows, finish.
template <typename Writer>
RowReadResult readInto(Writer& writer, const TableFacts& facts, const RowReadOptions& options) {
    writer.start();
    RowReadResult result;
    try {
        result = readRows(facts, options, writer);
    } catch (const EngineError&) {
        // The rows before the fault stay loadable; the table is reported as failed.
        writer.finish();
        throw;
    }
    writer.finish();
    return result;
}

template <typename Writer>
RowReadResult writeText(RowOutput& output, const TableFacts& facts, const RowTarget& target,
                        const RowReadOptions& options, ProblemList& lost) {
    Writer writer(output, target, lost);
    return readInto(writer, facts, options);
}

}  // namespace

ExportRun::ExportRun(const Options& options, PasswordSource passwords, StandardStreams& streams)
    : m_options(options), m_passwords(std::move(passwords)), m_streams(streams) {
    const ExportFormat format = *options.exportFormat;
    if (format == ExportFormat::Parquet) {
        m_parquet = std::make_unique<ParquetExport>(absolutePath(*options.output));
        return;
    }
    if (format != ExportFormat::Csv)
        m_sql.emplace(format == ExportFormat::Sqlite ? SqlDialect::Sqlite : SqlDialect::PostgreSql);
    if (m_sql)
        m_sql->setKeysApart(true);
    if (format == ExportFormat::Csv || !options.output || *options.output == "-")
        return;
    m_file = std::make_unique<OutputFile>(absolutePath(*options.output));
    if (format == ExportFormat::Sqlite)
        m_database.emplace(m_file->temporaryPath());
}

ExportRun::~ExportRun() {
    if (m_done)
        return;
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
    if (m_sql && *m_options.exportFormat == ExportFormat::Sqlite)
        m_runTables.emplace(m_options).serveLaterTables(
            *m_sql, {nullptr, [this] { return m_writingFolder; }, {}});
    visitOperands(m_options, *this);
    if (m_sql && *m_options.exportFormat == ExportFormat::PostgreSql) {
        m_streams.flush();
        scriptOutput().write(guardedAfterRowsSql(m_sql->end()));
    }
    if (m_database) {
        m_database->close();
        m_database.reset();
    }
    if (m_file)
        m_file->commit();
    if (m_parquet)
        m_parquet->finish();
    m_done = true;
}

bool ExportRun::toStandardOutput() const {
    return (*m_options.exportFormat == ExportFormat::PostgreSql && !m_file) ||
           m_options.output == "-";
}

void ExportRun::enterFolder(const std::string& path) {
    if (m_walkDepth++ == 0)
        m_walkRoot = path;
}

void ExportRun::folderFailed(const std::string& path, const std::string& message) {
    m_failed = true;
    m_streams.writeMessage(message, path);
}

void ExportRun::table(const std::string& path, const TableFolder* folder) {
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
        const CheckResult shown{0, 0, 0, {CheckProblem{lost.code, 1, {lost.example}}}, {}};
        // A file is removed; what already went to standard output cannot be taken back.
        m_streams.writeMessage(std::string("Stopped (--strict) at a value that cannot be written "
                                           "exactly; ") +
                                   (toStandardOutput() ? "what standard output already has is "
                                                         "incomplete, do not load it"
                                                       : "nothing is kept"),
                               path);
        m_streams.writeError(checkText(shown));
        throw ExportStopped();
    }
}

void ExportRun::tableFailed(const std::string& path, const std::string& message) {
    m_failed = true;
    m_streams.writeMessage(message, path);
    if (m_parquet)
        m_parquet->record(path, nullptr, std::nullopt, {}, message);
}

void ExportRun::exportTable(const std::string& path, const TableFolder* folder) {
    if (path.empty())
        throw EngineError("No table is named: the name is empty");
    TTable table;
    RowReadOptions options;
    options.includeDeleted = m_options.includeDeleted;
    options.strict = m_options.strict;
    options.control.folder = folder;
    table.setPasswordPrompt(
        [&options, prompt = m_passwords.prompt()](const std::string& tablePath, bool retry) {
            options.control.password = prompt(tablePath, retry);
            return options.control.password;
        });
    table.setPasswordChecked(!m_options.noPassword);
    table.setEncoding(m_options.encoding);
    table.setFolder(folder);
    table.setTableName(path);
    table.setActive(true);
    table.setActive(false);
    const TableFacts& facts = table.Facts();

    RowTarget target;
    target.values = valueColumns(facts);
    SqlScript::TableStatements schema;
    if (m_sql) {
        schema = m_sql->statements(facts);
        const SqlTableNames& names = m_sql->lastNames();
        target.table = unquotedIdentifier(names.table);
        for (const std::string& column : names.columns)
            target.columns.push_back(unquotedIdentifier(column));
    } else {
        // CSV: the names the PostgreSQL schema would give.
        SqlScript names(SqlDialect::PostgreSql);
        names.table(facts);
        target.table = unquotedIdentifier(names.lastNames().table);
        for (const std::string& column : names.lastNames().columns)
            target.columns.push_back(unquotedIdentifier(column));
    }
    if (m_options.includeDeleted)
        target.deletedColumn = deletedColumnName(target.columns);
    // SQLite creates no table without columns; the script says so.
    const bool noTable = *m_options.exportFormat == ExportFormat::Sqlite && target.columns.empty();

    ProblemList writerLost;
    RowReadResult result;
    std::optional<std::string> parquetFile;  // the file written, below the output folder
    std::vector<std::string> brokenKeys;     // SQLite: unique indexes the rows break
    switch (*m_options.exportFormat) {
        case ExportFormat::PostgreSql: {
            m_streams.flush();
            RowOutput& output = scriptOutput();
            output.write(schema.create);
            if (!target.deletedColumn.empty())
                output.write(addDeletedColumnSql(target.table, target.deletedColumn,
                                                 SqlDialect::PostgreSql));
            result = writeText<CopyTextWriter>(output, facts, target, options, writerLost);
            output.write(continueIdentitiesSql(facts, m_sql->lastNames()) +
                         rulesAfterRowsSql(schema.rules) +
                         keysAfterRowsSql(target.table, schema.keys, SqlDialect::PostgreSql) +
                         guardedAfterRowsSql(schema.afterRows) + "\n");
            break;
        }
        case ExportFormat::Sqlite: {
            m_database->execute(schema.create);
            if (noTable)
                break;
            if (!target.deletedColumn.empty())
                m_database->execute(
                    addDeletedColumnSql(target.table, target.deletedColumn, SqlDialect::Sqlite));
            SqliteRowWriter writer(*m_database, target, writerLost);
            result = readInto(writer, facts, options);
            brokenKeys = m_database->executeKeepingRows(
                keysAfterRowsSql(target.table, schema.keys, SqlDialect::Sqlite) + schema.afterRows);
            break;
        }
        case ExportFormat::Csv: {
            if (*m_options.output == "-") {
                if (++m_tablesToStandardOutput > 1)
                    throw std::runtime_error("The output - (standard output) takes the rows of one table only");
                m_streams.flush();
                result = writeText<CsvWriter>(m_standardOutput, facts, target, options, writerLost);
                break;
            }
            // Tables of one name from different folders each get a file of their own.
            auto file =
                std::make_unique<OutputFile>(absolutePath(*m_options.output) + "/" +
                                             m_csvNames.claim(csvBaseName(target.table)) + ".csv");
            result = writeText<CsvWriter>(*file, facts, target, options, writerLost);
            file->commit();
            m_csvFiles.push_back(std::move(file));
            break;
        }
        case ExportFormat::Parquet:
            parquetFile =
                ParquetExport::outputName(path, m_walkDepth > 0 ? m_walkRoot : std::string());
            result = m_parquet->writeTable(path, *parquetFile, facts, target, options, writerLost);
            break;
    }
    result.lost = joined(std::move(result.lost), writerLost.take());
    if (m_parquet)
        m_parquet->record(path, &facts, parquetFile, result, std::nullopt);
    reportLost(path, result, brokenKeys);
}

void ExportRun::reportLost(const std::string& path, const RowReadResult& result,
                           const std::vector<std::string>& brokenKeys) {
    for (const std::string& index : brokenKeys) {
        m_lostValues = true;
        m_streams.writeMessage("The rows break a unique index, so it was made an ordinary one: " + index,
                               path);
    }
    if (!result.lost.empty()) {
        m_lostValues = true;
        m_streams.writeMessage("Some values were written as null, or records are damaged", path);
        const CheckResult shown{result.rows, result.rows, result.deleted, result.lost, {}};
        m_streams.writeError(checkText(shown));
    }
    if (m_options.form != OutputForm::Json)
        return;
    std::string line = "{\"path\":";
    appendJsonString(line, path);
    line += ",\"export\":{\"rows\":" + std::to_string(result.rows) +
            ",\"deleted\":" + std::to_string(result.deleted) +
            ",\"lost\":" + problemsJson(result.lost) + ",\"ordinaryIndexes\":[";
    for (std::size_t i = 0; i < brokenKeys.size(); ++i) {
        line += i ? "," : "";
        appendJsonString(line, brokenKeys[i]);
    }
    line += "]}}\n";
    // Standard output may carry the rows themselves.
    if (toStandardOutput())
        m_streams.writeError(line);
    else
        m_streams.writeOutput(line);
}
