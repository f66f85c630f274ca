/*
 * Keeps a Parquet run's output names, files and manifest together. planOutputs reserves the names
 * before the first table is written; then each table goes through claimOutput, writeTable and
 * record, and finish ends the run. Planning and claiming share one name space, and the files
 * already committed stay listed, so a run that ends without finish can still take them back.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "FileDigest.h"
#include "ManifestLine.h"
#include "ParquetError.h"
#include "ParquetExport.h"
#include "ParquetRows.h"
#include "PathParts.h"
#include "TableExport.h"

namespace {

constexpr std::string_view ManifestName = "manifest.jsonl";
constexpr std::string_view Extension = ".parquet";

// The table's own output without the extension: its path below root, or its name.
std::string ownOutput(const std::string& path, const std::string& root) {
    // Starts from the bare name, which stands when there is no root. With root "data",
    // "data/2001/x.dbf" becomes "2001/x.dbf" and finally "2001/x".
    std::string below(fileNameOf(path));
    if (!root.empty() && path.size() > root.size() && path.starts_with(root)) {
        below = path.substr(root.size());
        while (below.starts_with('/')) below.erase(0, 1);
    }
    // Only the last part is split, so a dot in a folder's name is not taken for an extension.
    const std::size_t nameStart = below.rfind('/') + 1;  // 0 when there is no folder
    const auto [base, extension] = splitExtension(std::string_view(below).substr(nameStart));
    return below.substr(0, nameStart) + std::string(base);
}

// A path cannot contain a null character, so two different pairs never join into the same key.
std::string planKey(const std::string& path, const std::string& root) {
    return root + '\0' + path;
}

}  // namespace

// m_folder is declared before m_manifest and so is set first; the manifest's path must use the
// member, as the parameter has been moved from.
ParquetExport::ParquetExport(std::string folder)
    : m_folder(std::move(folder)),
      m_manifest(std::make_unique<OutputFile>(pathInFolder(m_folder, ManifestName))) {}

ParquetExport::~ParquetExport() {
    if (m_finished) {
        return;
    }
    for (const auto& file : m_files) file->discard();
    m_manifest->discard();
}

// For x.dbf, x.db and x_1.dbf, the first pass gives out x and x_1 and notes x.db as a clash, which
// then gets x_2. Suffixing in a single pass would give x.db the name x_1 that belongs to the third
// table.
void ParquetExport::planOutputs(const RunTables& tables) {
    std::vector<std::string> outputs(tables.size());
    std::vector<std::size_t> clashes;
    for (std::size_t place = 0; place < tables.size(); ++place) {
        outputs[place] = ownOutput(tables.path(place), tables.walkRoot(place));
        if (!m_outputs.take(outputs[place]))
            clashes.push_back(place);
    }
    for (const std::size_t place : clashes) outputs[place] = m_outputs.claim(outputs[place]);
    for (std::size_t place = 0; place < tables.size(); ++place) {
        m_planned[planKey(tables.path(place), tables.walkRoot(place))].push_back(
            std::move(outputs[place]));
    }
}

// Uses up one planned name per call, so call it once for each turn of a table; a table named twice
// gets its two names in run order.
std::string ParquetExport::claimOutput(const std::string& path, const std::string& root) {
    if (const auto planned = m_planned.find(planKey(path, root));
        planned != m_planned.end() && !planned->second.empty()) {
        std::string output = std::move(planned->second.front()) + std::string(Extension);
        planned->second.pop_front();
        return output;
    }
    return m_outputs.claim(ownOutput(path, root)) + std::string(Extension);
}

// Goes from the top down, since mkdir makes one level at a time: "a/b/x.parquet" makes "a", then
// "a/b".
void ParquetExport::makeFolders(const std::string& output) {
    for (std::size_t slash = output.find('/'); slash != std::string::npos;
         slash = output.find('/', slash + 1)) {
        std::string below = output.substr(0, slash);
        if (m_madeFolders.contains(below))
            continue;
        const std::string folder = pathInFolder(m_folder, below);
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            throw OutputFileError("Cannot make the output folder: " +
                                  std::string(std::strerror(errno)));
        }
        m_madeFolders.insert(std::move(below));
    }
}

RowReadResult ParquetExport::writeTable(const std::string& path, const std::string& output,
                                        const TableFacts& facts, const RowTarget& target,
                                        const RowReadOptions& options, ProblemList& lost) {
    makeFolders(output);
    auto file = std::make_unique<OutputFile>(pathInFolder(m_folder, output));
    RowReadResult result =
        writeParquetFile(*file, path, facts, target, options, lost, m_compressor);
    // The file joins m_files only once committed; if anything before throws, the local pointer
    // destroys it uncommitted.
    file->commit();
    m_files.push_back(std::move(file));
    return result;
}

void ParquetExport::record(const std::string& path, const TableFacts* facts,
                           const std::optional<std::string>& output, const RowReadResult& result,
                           const std::optional<std::string>& error) {
    ManifestEntry entry;
    entry.path = path;
    // Reads the table again from disk, for failed tables as well; the digest is empty when that is
    // not possible.
    entry.table = digestFile(path);
    if (facts != nullptr && facts->files.memo && facts->files.memo->found) {
        if (auto memo = digestFile(pathInFolder(folderOf(path), facts->files.memo->name))) {
            entry.memos.push_back(std::move(*memo));
        }
    }
    entry.output = output;
    entry.rows = result.rows;
    entry.deleted = result.deleted;
    entry.lost = result.lost;
    entry.error = error;
    m_manifest->write(manifestLine(entry));
}

// The flag is set last: if the commit throws, the destructor still discards the run's files.
void ParquetExport::finish() {
    m_manifest->commit();
    m_finished = true;
}
