// One table's schema and rows into the output of an export: a PostgreSQL script, a SQLite
// database, a CSV file or a Parquet file. The command line and the window both export through
// it; the tables of one run go through one TableExport, which keeps their names apart in the
// script or database. Outputs are the caller's: it makes them new and removes them on failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ExportFormat.h"
#include "OutputFile.h"
#include "ProblemList.h"
#include "RowOutput.h"
#include "RowReader.h"
#include "RowTarget.h"
#include "SqlScript.h"
#include "SqliteDatabase.h"
#include "Table.h"
#include "ZstdCompressor.h"

struct TableExportRequest {
    std::string path;
    const TableFolder* folder = nullptr;  // held open by a folder walk; none: opened by path
    TTable::PasswordPrompt password;      // asked when the table is encrypted
    bool checkPassword = true;
    std::string encoding;  // iconv name; empty: the table decides
    bool includeDeleted = false;
    bool strict = false;  // stop (RowValueLost) at the first value that cannot be written exactly
};

// A table opened for export: what it is, and the names its rows go under.
struct ExportTable {
    std::string path;
    TableFacts facts;
    RowTarget target;
    SqlScript::TableStatements schema;  // PostgreSQL and SQLite
    SqlTableNames names;                // as the schema gives them
    // With the password that opened the table. Progress (records done of the header's count)
    // and cancel (CheckCancelled thrown soon after it is set) are the caller's to fill in.
    RowReadOptions read;
};

struct TableExportResult {
    std::uint64_t rows = 0;     // rows written
    std::uint64_t deleted = 0;  // deleted records skipped (or, kept, flagged)
    // Values written as null and damage to the table, the reader's and the writer's together.
    std::vector<CheckProblem> lost;
    std::vector<std::string> ordinaryIndexes;  // SQLite: unique indexes the rows break
};

class TableExport {
public:
    explicit TableExport(ExportFormat format);

    // Opens the table and names its table and columns. Throws EngineError.
    ExportTable open(const TableExportRequest& request);

    // Each writes the table's schema (where the format has one) and rows. They throw
    // EngineError when the table cannot be read, CheckCancelled, RowValueLost when strict, and
    // what the output throws (SqliteError: the table's rows are rolled back).
    TableExportResult toScript(const ExportTable& table, RowOutput& output);  // PostgreSQL
    TableExportResult toDatabase(const ExportTable& table, SqliteDatabase& database);
    TableExportResult toCsv(const ExportTable& table, RowOutput& output);
    TableExportResult toParquet(const ExportTable& table, OutputFile& output);  // ParquetError too

    // PostgreSQL: what follows the last table (foreign keys between the tables).
    std::string scriptEnd();
    // The SQL forms' script writer (null for CSV and Parquet): a run tells it of later tables.
    SqlScript* sqlScript() { return m_sql ? &*m_sql : nullptr; }

private:
    ExportFormat m_format;
    std::optional<SqlScript> m_sql;
    std::shared_ptr<ZstdCompressor> m_compressor;  // one for every Parquet file of a run
};

// One list of lost values from the reader's and the writer's, codes kept once.
std::vector<CheckProblem> joinedLost(std::vector<CheckProblem> read,
                                     std::vector<CheckProblem> written);

// The rows of a table as one Parquet file, its facts in the footer; written again from the start
// with every column optional when a null comes in a column the table requires. compressor is
// shared by a run's files (made when null). Throws ParquetError and what readRows throws.
RowReadResult writeParquetFile(OutputFile& file, const std::string& path, const TableFacts& facts,
                               const RowTarget& target, const RowReadOptions& options,
                               ProblemList& lost, std::shared_ptr<ZstdCompressor>& compressor);
