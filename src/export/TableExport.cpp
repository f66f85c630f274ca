#include "TableExport.h"

#include <algorithm>
#include <atomic>

#include "BuildInfo.h"
#include "CopyTextWriter.h"
#include "CsvWriter.h"
#include "EngineError.h"
#include "FactsJson.h"
#include "OutputSink.h"
#include "ParquetError.h"
#include "ParquetFileWriter.h"
#include "ParquetRows.h"
#include "RowScriptSql.h"
#include "SqlNames.h"
#include "SqliteRowWriter.h"

namespace {

TableExportResult exportResult(RowReadResult read, ProblemList& writerLost) {
    return {read.rows, read.deleted, joinedLost(std::move(read.lost), writerLost.take()), {}};
}

// Hands the rows on, saying after each batch how many of the table's records are read and
// stopping once asked to. The export counts in records only: the reader's own progress (bytes
// of the file) is left unset, since one callback fed both units would step back and forth.
class WatchedSink final : public RowSink {
public:
    WatchedSink(RowSink& sink, const CheckControl& control, std::uint64_t records)
        : m_sink(sink), m_control(control), m_records(records) {}

    void rows(const RowBatchView& batch) override {
        if (m_control.cancel != nullptr && m_control.cancel->load(std::memory_order_relaxed))
            throw CheckCancelled();
        m_sink.rows(batch);
        if (m_control.progress && batch.rows() > 0)
            m_control.progress(std::min(batch.records.back(), m_records), m_records);
    }

private:
    RowSink& m_sink;
    const CheckControl& m_control;
    std::uint64_t m_records;
};

RowReadResult readWatched(const TableFacts& facts, const RowReadOptions& options, RowSink& sink) {
    WatchedSink watched(sink, options.control, facts.recordCount);
    RowReadOptions inRecords = options;
    inRecords.control.progress = nullptr;
    RowReadResult result = readRows(facts, inRecords, watched);
    // Read whole: also a table without records, or one whose header promised more.
    if (options.control.progress)
        options.control.progress(facts.recordCount, facts.recordCount);
    return result;
}

// Every text writer has one shape: start, the rows, finish.
template <typename Writer>
RowReadResult readInto(Writer& writer, const TableFacts& facts, const RowReadOptions& options) {
    writer.start();
    RowReadResult result;
    try {
        result = readWatched(facts, options, writer);
    } catch (const EngineError&) {
        // The rows before the fault stay loadable; the table is reported as failed.
        writer.finish();
        throw;
    }
    writer.finish();
    return result;
}

}  // namespace

std::vector<CheckProblem> joinedLost(std::vector<CheckProblem> read,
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

TableExport::TableExport(ExportFormat format) : m_format(format) {
    if (format == ExportFormat::PostgreSql || format == ExportFormat::Sqlite) {
        m_sql.emplace(format == ExportFormat::Sqlite ? SqlDialect::Sqlite : SqlDialect::PostgreSql);
        m_sql->setKeysApart(true);
    }
}

ExportTable TableExport::open(const TableExportRequest& request) {
    if (request.path.empty())
        throw EngineError("No table is named: the name is empty");
    ExportTable opened;
    opened.path = request.path;
    RowReadOptions& options = opened.read;
    options.includeDeleted = request.includeDeleted;
    options.strict = request.strict;
    options.control.folder = request.folder;
    TTable table;
    table.setPasswordPrompt(
        [&options, &prompt = request.password](const std::string& tablePath, bool retry) {
            options.control.password = prompt ? prompt(tablePath, retry) : std::nullopt;
            return options.control.password;
        });
    table.setPasswordChecked(request.checkPassword);
    table.setEncoding(request.encoding);
    table.setFolder(request.folder);
    table.setTableName(request.path);
    table.setActive(true);
    table.setActive(false);
    opened.facts = table.Facts();

    RowTarget& target = opened.target;
    target.values = valueColumns(opened.facts);
    if (m_sql) {
        opened.schema = m_sql->statements(opened.facts);
        opened.names = m_sql->lastNames();
    } else {
        // CSV and Parquet: the names the PostgreSQL schema would give.
        SqlScript names(SqlDialect::PostgreSql);
        names.table(opened.facts);
        opened.names = names.lastNames();
    }
    target.table = unquotedIdentifier(opened.names.table);
    for (const std::string& column : opened.names.columns)
        target.columns.push_back(unquotedIdentifier(column));
    if (request.includeDeleted)
        target.deletedColumn = deletedColumnName(target.columns);
    return opened;
}

TableExportResult TableExport::toScript(const ExportTable& table, RowOutput& output) {
    const RowTarget& target = table.target;
    output.write(table.schema.create);
    if (!target.deletedColumn.empty())
        output.write(
            addDeletedColumnSql(target.table, target.deletedColumn, SqlDialect::PostgreSql));
    ProblemList writerLost;
    CopyTextWriter writer(output, target, writerLost);
    const RowReadResult read = readInto(writer, table.facts, table.read);
    output.write(continueIdentitiesSql(table.facts, table.names) +
                 rulesAfterRowsSql(table.schema.rules) +
                 keysAfterRowsSql(target.table, table.schema.keys, SqlDialect::PostgreSql) +
                 guardedAfterRowsSql(table.schema.afterRows) + "\n");
    return exportResult(read, writerLost);
}

TableExportResult TableExport::toDatabase(const ExportTable& table, SqliteDatabase& database) {
    const RowTarget& target = table.target;
    database.execute(table.schema.create);
    // SQLite creates no table without columns; the script says so.
    if (target.columns.empty())
        return {};
    if (!target.deletedColumn.empty())
        database.execute(
            addDeletedColumnSql(target.table, target.deletedColumn, SqlDialect::Sqlite));
    ProblemList writerLost;
    SqliteRowWriter writer(database, target, writerLost);
    TableExportResult result = exportResult(readInto(writer, table.facts, table.read), writerLost);
    result.ordinaryIndexes = database.executeKeepingRows(
        keysAfterRowsSql(target.table, table.schema.keys, SqlDialect::Sqlite) +
        table.schema.afterRows);
    return result;
}

TableExportResult TableExport::toCsv(const ExportTable& table, RowOutput& output) {
    ProblemList writerLost;
    CsvWriter writer(output, table.target, writerLost);
    return exportResult(readInto(writer, table.facts, table.read), writerLost);
}

TableExportResult TableExport::toParquet(const ExportTable& table, OutputFile& output) {
    ProblemList writerLost;
    RowReadResult read = writeParquetFile(output, table.path, table.facts, table.target, table.read,
                                          writerLost, m_compressor);
    return exportResult(std::move(read), writerLost);
}

std::string TableExport::scriptEnd() {
    return m_sql && m_format == ExportFormat::PostgreSql ? guardedAfterRowsSql(m_sql->end())
                                                         : std::string();
}

namespace {

// The writer's bytes into the export's output, gathered: the writer hands on every page header
// and footer field apart, and a small table's file would otherwise cost a system call for each.
class RowOutputSink final : public OutputSink {
public:
    explicit RowOutputSink(RowOutput& output) : m_output(output) {}

    void write(std::string_view bytes) override {
        if (m_pending.size() + bytes.size() > GatherBytes) {
            flush();
            if (bytes.size() > GatherBytes) {
                m_output.write(bytes);
                return;
            }
        }
        m_pending.append(bytes);
    }

    void flush() {
        if (m_pending.empty())
            return;
        m_output.write(m_pending);
        m_pending.clear();
    }

private:
    static constexpr std::size_t GatherBytes = std::size_t{256} << 10;

    RowOutput& m_output;
    std::string m_pending;
};

// The key under which a file's footer carries the table's facts, as --json gives them.
constexpr std::string_view FactsKey = "tabulix.facts";

RowReadResult writeParquetRows(OutputFile& file, const std::string& path, const TableFacts& facts,
                               const RowTarget& target, const RowReadOptions& options,
                               ProblemList& lost, std::shared_ptr<ZstdCompressor>& compressor,
                               bool keepRequired) {
    std::vector<ParquetColumn> columns = parquetColumns(target, keepRequired);
    if (columns.empty()) {
        // Valid in the format, but the engines refuse a file without a column.
        throw ParquetError("The table has no columns, and a Parquet file needs one");
    }
    RowOutputSink sink(file);
    ParquetWriterOptions writerOptions;
    writerOptions.createdBy = "tabulix-report version " + std::string(BuildInfo::Version);
    if (!compressor)
        compressor = std::make_shared<ZstdCompressor>(writerOptions.zstdLevel);
    writerOptions.compressor = compressor;
    ParquetFileWriter writer(sink, std::move(columns), writerOptions);
    std::string factsLine = factsJson(path, facts);
    while (factsLine.ends_with('\n')) factsLine.pop_back();
    writer.addKeyValue(std::string(FactsKey), std::move(factsLine));
    ParquetRows rows(writer, target, lost);
    RowReadResult result = readWatched(facts, options, rows);
    writer.close();
    sink.flush();
    return result;
}

}  // namespace

RowReadResult writeParquetFile(OutputFile& file, const std::string& path, const TableFacts& facts,
                               const RowTarget& target, const RowReadOptions& options,
                               ProblemList& lost, std::shared_ptr<ZstdCompressor>& compressor) {
    // A column the table requires is written without definition levels, so a null in it cannot
    // be written at all once the first row groups are out: a table that breaks its own rule is
    // read again and written with every column optional. Only such tables pay the second read,
    // whose progress is held back until it passes where the first read stopped.
    const ProblemList before = lost;
    RowReadOptions forward = options;
    std::uint64_t furthest = 0;
    if (options.control.progress) {
        forward.control.progress = [&furthest, &report = options.control.progress](
                                       std::uint64_t done, std::uint64_t total) {
            if (done < furthest)
                return;
            furthest = done;
            report(done, total);
        };
    }
    try {
        return writeParquetRows(file, path, facts, target, forward, lost, compressor, true);
    } catch (const RequiredValueMissing&) {
        lost = before;
        file.restart();
        return writeParquetRows(file, path, facts, target, forward, lost, compressor, false);
    }
}
