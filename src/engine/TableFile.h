// Read-only access to a table file and the files beside it. The only file-system code of the
// engine; it never writes, creates or locks anything.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TableFileHead {
    std::vector<std::uint8_t> bytes;  // the first bytes of the file, at most the size asked for
    std::uint64_t fileSize = 0;       // the whole file's size when it was opened
};

// Opens by path where no folder is held open.
constexpr int NoFolder = -1;

// Reads the first maxBytes of a regular file. Throws EngineError (without the path) when the
// file cannot be opened or read, is not a regular file, or another program holds a write lock
// on it. With folderFd, an open folder that holds the file, only the path's file name is
// opened, relative to that folder: a path longer than the system takes still opens.
TableFileHead readTableHead(const std::string& path, std::size_t maxBytes,
                            int folderFd = NoFolder);

// How far a header reaches, judged from the first bytes of the file.
using HeaderLength = std::uint64_t (*)(std::span<const std::uint8_t> first);

// As above, but reads the first firstBytes, then only as far as headerLength says of them when
// that is further, never past maxBytes: a large table's first 64 KiB are mostly records.
TableFileHead readTableHead(const std::string& path, std::size_t maxBytes, std::size_t firstBytes,
                            HeaderLength headerLength, int folderFd = NoFolder);

// The names in one folder, ordered by base name in lower case, so that the files beside each
// of its tables are found by a search instead of another pass over the folder.
class FolderNames {
public:
    // Any name but "." and ".."; call sort() once all are in.
    void add(std::string_view name);
    void sort();
    std::size_t size() const { return m_entries.size(); }
    // The names whose base name, in lower case, is lowerStem.
    std::vector<std::string_view> withStem(std::string_view lowerStem) const;

private:
    struct Entry {
        std::string lowerStem;
        std::string name;
    };
    std::vector<Entry> m_entries;
};

// Every name in the folder; none when it cannot be read.
FolderNames listFolder(const std::string& folder);

// A folder that holds tables, as a walk or a run has read it: its names, and the folder itself
// held open (or NoFolder), so that a table in it and the files beside the table are opened by
// name relative to it, however deep it lies. Paths still name them in every message.
struct TableFolder {
    int fd = NoFolder;  // not owned: the holder closes it after the tables in it are read
    FolderNames names;
};

// The files beside tablePath with the same base name (compared without regard to ASCII case),
// keyed by their extension in lower case: ".fpt" -> its path. Looked up in names, the table's
// folder as just listed, when given; else one pass over the folder.
std::map<std::string, std::string> findCompanionFiles(const std::string& tablePath,
                                                      const FolderNames* names = nullptr);

// The entry of path's folder whose name is path's file name without regard to ASCII case
// ("Data/CUSTOMER.db" for "Data/customer.DB"): how a name another file stores is found on a
// file system that keeps case. Looked up in names when given; else one pass over the folder.
std::optional<std::string> findIgnoringCase(const std::string& path,
                                            const FolderNames* names = nullptr);

// Which file, in which state: two opens with the same identity read the same bytes, as far as
// the system can tell without reading them.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of a companion file by its path, without opening it. Throws EngineError (without
// the path), worded as CompanionFile's, when there is no such regular file.
FileIdentity identifyFile(const std::string& path);

// A file beside a table (an index, a container, a validity file) for reads at any offset. Each
// read stays inside the file and counts against a budget fixed at opening, so that no companion,
// however large or hostile, makes the engine read more than that. Nothing is ever written.
class CompanionFile {
public:
    // Throws EngineError (without the path) when the file cannot be opened or is not a regular
    // file. With folderFd, the path's file name is opened relative to that open folder.
    CompanionFile(const std::string& path, std::uint64_t budget, int folderFd = NoFolder);
    ~CompanionFile();
    CompanionFile(const CompanionFile&) = delete;
    CompanionFile& operator=(const CompanionFile&) = delete;

    std::uint64_t size() const { return m_size; }
    // As the file was when it was opened.
    const FileIdentity& identity() const { return m_identity; }
    std::uint64_t bytesRead() const { return m_bytesRead; }
    // The bytes [offset, offset + count), cut where the file ends (empty past its end). Throws
    // EngineError when the budget would be overrun or the read fails.
    std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t count);

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    FileIdentity m_identity;
    std::uint64_t m_budget = 0;
    std::uint64_t m_bytesRead = 0;
};

// The first maxBytes of a small text file; nothing when it cannot be read.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes,
                                         int folderFd = NoFolder);
