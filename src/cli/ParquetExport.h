// --export=parquet: one Parquet file per table in the output folder, at the table's path below
// the folder the run was given, each made new and complete or not at all; and manifest.jsonl,
// a line for every table tried, so that manifests of runs over parts of an archive concatenate.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "OutputFile.h"
#include "ProblemList.h"
#include "RowReader.h"
#include "RowTarget.h"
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

    // The output of the table at path, below root (empty: the table was named by itself):
    // the path below root, or the name, with the extension ".parquet". A name the run gave out
    // already (the same path below two folders, x.dbf beside x.db; letter case aside, for the
    // file systems that ignore it) gets _1, _2, ... before the extension, in the order the
    // tables come, so the same run over the same tree gives the same names.
    std::string claimOutput(const std::string& path, const std::string& root);

private:
    void makeFolders(const std::string& output);

    std::string m_folder;
    std::unique_ptr<OutputFile> m_manifest;
    std::shared_ptr<ZstdCompressor> m_compressor;  // one for every file of the run
    std::vector<std::unique_ptr<OutputFile>> m_files;
    SqlNameSpace m_outputs{0};  // outputs without their extension
    // Folders below the output folder made (or found) already: a tree's tables share them.
    std::unordered_set<std::string> m_madeFolders;
    bool m_finished = false;
};
