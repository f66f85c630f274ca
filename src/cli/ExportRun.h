// One --export run: the schema and rows of every table named or found, into one PostgreSQL
// script, one SQLite database or one CSV file per table. Tables are read one after another;
// the values lost in each are reported on standard error (and as a JSON line with --json).
// A run that ends early removes every file it made.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FolderWalk.h"
#include "Options.h"
#include "OutputFile.h"
#include "ParquetExport.h"
#include "PasswordSource.h"
#include "Progress.h"
#include "RunTables.h"
#include "SqlNames.h"
#include "SqliteDatabase.h"
#include "StandardStreams.h"
#include "TableExport.h"

// The run stopped at a lost value (--strict); the message has been written.
class ExportStopped : public std::runtime_error {
public:
    ExportStopped() : std::runtime_error("the export stopped at a value it cannot write exactly") {}
};

class ExportRun final : private FolderVisitor {
public:
    ExportRun(const Options& options, PasswordSource passwords, StandardStreams& streams);
    ~ExportRun() override;
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // Throws when the run cannot go on (an output that cannot be written, --strict); what it
    // wrote is removed then.
    void run();
    // A table failed or lost a value.
    bool anyFailed() const { return m_failed || m_lostValues; }

private:
    void enterFolder(const std::string& path) override;
    void table(const std::string& path, const TableFolder* folder) override;
    void leaveFolder() override { --m_walkDepth; }
    void folderFailed(const std::string& path, const std::string& message) override;

    void exportTable(const std::string& path, const TableFolder* folder);
    void tableFailed(const std::string& path, const std::string& message);
    void reportLost(const std::string& path, const TableExportResult& result);
    RowOutput& scriptOutput();
    // Whether the rows go to standard output (the PostgreSQL script or a single CSV table).
    bool toStandardOutput() const;

    const Options& m_options;
    PasswordSource m_passwords;
    StandardStreams& m_streams;
    TableExport m_export;
    std::optional<RunTables> m_runTables;  // SQLite's: the parents its foreign keys may name
    const TableFolder* m_writingFolder = nullptr;  // the folder of the table being exported
    std::unique_ptr<OutputFile> m_file;            // the script or the database
    std::optional<SqliteDatabase> m_database;
    std::vector<std::unique_ptr<OutputFile>> m_csvFiles;  // one per table, kept until the end
    // The CSV files' names without ".csv", within a file name's 255 bytes.
    SqlNameSpace m_csvNames{255 - 4};
    std::unique_ptr<ParquetExport> m_parquet;
    std::string m_walkRoot;  // the folder being walked, whose tables' paths the outputs mirror
    int m_walkDepth = 0;
    StandardOutput m_standardOutput;
    std::size_t m_tablesToStandardOutput = 0;
    bool m_failed = false;
    bool m_lostValues = false;
    bool m_done = false;
    Progress m_progress;  // last: off while the rows go to standard output on a terminal
};
