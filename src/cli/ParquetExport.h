// --export=parquet: one Parquet file per table in the output folder, at the table's path below
// the folder the run was given, each made new and complete or not at all; and manifest.jsonl,
// a line for every table tried, so that manifests of runs over parts of an archive concatenate.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "OutputFile.h"
#include "ProblemList.h"
#include "RowReader.h"
#include "RowTarget.h"
#include "RunTables.h"
#include "SqlNames.h"
#include "TableFacts.h"
#include "ZstdCompressor.h"

class ParquetExport {
public:
    // Throws OutputFileError when the folder holds a manifest already.
    explicit ParquetExport(std::string folder);
    ~ParquetExport();
    ParquetExport(const ParquetExport&) = delete;
    ParquetExport& operator=(const ParquetExport&) = delete;

    // Writes the rows of the table at path into output (relative to the folder, folders made
    // as needed). Throws ParquetError or OutputFileError when the file cannot be written (it is
    // removed then), and what readRows throws.
    RowReadResult writeTable(const std::string& path, const std::string& output,
                             const TableFacts& facts, const RowTarget& target,
                             const RowReadOptions& options, ProblemList& lost);
    // The manifest's line for the table: written to output (facts known) or failed (error).
    void record(const std::string& path, const TableFacts* facts,
                const std::optional<std::string>& output, const RowReadResult& result,
                const std::optional<std::string>& error);
    // Completes the manifest; until then every file the run wrote is removed on destruction.
    void finish();

    // Gives every table of the run its own output first (see claimOutput), in run order, then
    // suffixes the tables whose own output an earlier one took: a suffixed name is never
    // another table's own, so a reader going by file names finds each table where it looks.
    void planOutputs(const RunTables& tables);

    // The output of the table at path, below root (empty: the table was named by itself): its
    // own, the path below root or the name with the extension ".parquet". When that is taken
    // (the same path below two folders, x.dbf beside x.db; letter case aside, for the file
    // systems that ignore it) the later table gets _1, _2, ... before the extension, the first
    // suffix no table of the run has as its own, so the same tree gives the same names. A table
    // the plan did not list (the tree changed meanwhile) takes the first name free then.
    std::string claimOutput(const std::string& path, const std::string& root);

private:
    void makeFolders(const std::string& output);

    std::string m_folder;
    std::unique_ptr<OutputFile> m_manifest;
    std::shared_ptr<ZstdCompressor> m_compressor;  // one for every file of the run
    std::vector<std::unique_ptr<OutputFile>> m_files;
    SqlNameSpace m_outputs{0};  // outputs without their extension
    // (root, path) -> the outputs planned for its turns, in run order.
    std::unordered_map<std::string, std::deque<std::string>> m_planned;
    // Folders below the output folder made (or found) already: a tree's tables share them.
    std::unordered_set<std::string> m_madeFolders;
    bool m_finished = false;
};
