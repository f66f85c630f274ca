/*
 * Opens tables and their companions read-only through POSIX calls and finds the files beside a
 * table. Files are opened by openReadOnly and then examined through the descriptor, so the checks
 * concern the very file that is read. A table is also tested for a write lock before readInto
 * fills its head, while CompanionFile keeps its descriptor and charges each read to its budget.
 * The lookups by name rest on FolderNames, which must be sorted before withStem searches it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "AsciiCase.h"
#include "EngineError.h"
#include "PathParts.h"
#include "TableFile.h"

namespace {

// Owns a descriptor and closes it on each way out of a scope, a throw included. A negative value
// is accepted, so the result of a failed open can be wrapped first and tested afterwards.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

enum class FileRole { Table, Companion };

// Why a file could not be opened: a table's in a sentence of its own, a companion's as the end
// of its warning ("the database container ... cannot be read: the file does not exist").
std::string openFault(int error, FileRole role) {
    const bool table = role == FileRole::Table;
    switch (error) {
        case ENOENT:
            return table ? "The table file does not exist" : "the file does not exist";
        case EACCES:
        case EPERM:
            return table ? "The table file cannot be read: permission is denied"
                         : "permission to read the file is denied";
        case ELOOP:
            return std::string(table ? "The table's" : "the file's") +
                   " path has too many levels of symbolic links";
        case ENAMETOOLONG:
            return table ? "The table's path is too long" : "the file's path is too long";
        case EMFILE:
        case ENFILE:
            return table ? "Too many files are open to open the table" : "too many files are open";
        default:
            return std::string(table ? "The table file" : "the file") +
                   " cannot be opened: " + std::strerror(error);
    }
}

FileIdentity identityOf(const struct stat& status) {
    return {status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size),
            status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// O_NONBLOCK keeps a FIFO or device from blocking the open; it is checked for below. Within an
// open folder only the file name is opened, relative to it.
int openReadOnly(const std::string& path, int folderFd) {
    // The file name ends the path, so it ends with the path's NUL too.
    const char* name = path.c_str() + (path.size() - fileNameOf(path).size());
    int fd;
    // A signal can interrupt the open before it yields a descriptor, so EINTR means try again.
    // O_CLOEXEC keeps the descriptor out of programs started later. On failure errno is left for
    // the caller to word.
    do {
        fd = folderFd == NoFolder
                 ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                 : ::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// An open-file-description query sees classic record locks as well, so the classic query is
// only asked where the kernel does not know the first.
bool heldWithWriteLock(int fd) {
    // With start and length left at zero, the query covers the whole file however long it is. The
    // zeroed l_pid matters too: F_OFD_GETLK rejects any other value.
    struct flock query {};
    query.l_type = F_RDLCK;  // a read lock conflicts only with another program's write lock
    query.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &query) == 0)
        return query.l_type != F_UNLCK;
    query = {};
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;
    // When this query fails as well, the file counts as not locked and is read.
    return ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
}

// Fills head.bytes from offset filled to its size; a file that shrank since it was opened ends
// the head (and its size) where the file ends.
void readInto(int fd, TableFileHead& head, std::size_t filled) {
    while (filled < head.bytes.size()) {
        const ssize_t got = ::pread(fd, head.bytes.data() + filled, head.bytes.size() - filled,
                                    static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EngineError(std::string("The table file cannot be read: ") +
                              std::strerror(errno));
        // The file ended before the buffer was full; without this break the loop would not end.
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // The buffer was sized beforehand, so its tail is still zeros when the file has shrunk. With
    // 4096 bytes wanted and 3000 found, both bytes and fileSize become 3000.
    if (filled < head.bytes.size()) {
        head.bytes.resize(filled);
        head.fileSize = filled;
    }
}

}  // namespace

TableFileHead readTableHead(const std::string& path, std::size_t maxBytes, int folderFd) {
    return readTableHead(path, maxBytes, maxBytes, nullptr, folderFd);
}

// Reads in two steps. With maxBytes 65536, firstBytes 2048 and a file of 10000 bytes, limit is
// 10000 and 2048 bytes are read first. A headerLength of 4096 then extends the head to 4096, one
// of 70000 is held to 10000, and one of 100 leaves it at 2048.
TableFileHead readTableHead(const std::string& path, std::size_t maxBytes, std::size_t firstBytes,
                            HeaderLength headerLength, int folderFd) {
    const FileDescriptor file(openReadOnly(path, folderFd));
    if (file.get() < 0)
        throw EngineError(openFault(errno, FileRole::Table));

    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw EngineError(openFault(errno, FileRole::Table));
    if (S_ISDIR(status.st_mode))
        throw EngineError("This is a folder, not a table file");
    if (!S_ISREG(status.st_mode))
        throw EngineError("This is not a regular file but a device, pipe or socket");
    if (heldWithWriteLock(file.get()))
        throw EngineError("The table is in use by another program");

    TableFileHead head;
    head.fileSize = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t limit = std::min<std::uint64_t>(head.fileSize, maxBytes);
    head.bytes.resize(std::min<std::uint64_t>(limit, firstBytes));
    readInto(file.get(), head, 0);
    // A head shorter than firstBytes already holds all that the file or maxBytes allows, so
    // headerLength is not asked. When it is full, first cannot exceed limit, which std::clamp
    // requires.
    if (headerLength != nullptr && head.bytes.size() == firstBytes) {
        const std::size_t first = head.bytes.size();
        head.bytes.resize(std::clamp<std::uint64_t>(headerLength(head.bytes), first, limit));
        readInto(file.get(), head, first);
    }
    return head;
}

FileIdentity identifyFile(const std::string& path) {
    struct stat status {};
    int result;
    do {
        result = ::stat(path.c_str(), &status);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throw EngineError(openFault(errno, FileRole::Companion));
    if (!S_ISREG(status.st_mode))
        throw EngineError("this is not a regular file");
    return identityOf(status);
}

CompanionFile::CompanionFile(const std::string& path, std::uint64_t budget, int folderFd)
    : m_budget(budget) {
    m_fd = openReadOnly(path, folderFd);
    if (m_fd < 0)
        throw EngineError(openFault(errno, FileRole::Companion));
    struct stat status {};
    // The destructor does not run when a constructor throws, so the descriptor must be closed
    // here.
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(m_fd);
        throw EngineError("this is not a regular file");
    }
    m_size = static_cast<std::uint64_t>(status.st_size);
    m_identity = identityOf(status);
}

CompanionFile::~CompanionFile() {
    ::close(m_fd);
}

// Cuts the request to the file, then checks it against the rest of the budget before reading. In a
// file of 100 bytes, offset 90 and count 20 want 10 bytes, and only those 10 must fit.
std::vector<std::uint8_t> CompanionFile::read(std::uint64_t offset, std::size_t count) {
    if (offset >= m_size)
        return {};
    const std::uint64_t wanted = std::min<std::uint64_t>(count, m_size - offset);
    // m_bytesRead never passes m_budget, so the subtraction cannot wrap; adding the two sides
    // instead could overflow.
    if (wanted > m_budget - m_bytesRead)
        throw EngineError("more would have to be read than a sane file of its kind needs");
    std::vector<std::uint8_t> bytes(wanted);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::pread(m_fd, bytes.data() + filled, bytes.size() - filled,
                                    static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EngineError(std::string("the file cannot be read: ") + std::strerror(errno));
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // Only the bytes that arrived are charged to the budget.
    bytes.resize(filled);
    m_bytesRead += filled;
    return bytes;
}

FolderNames listFolder(const std::string& folder) {
    FolderNames names;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return names;
    while (const dirent* entry = ::readdir(directory)) names.add(entry->d_name);
    ::closedir(directory);
    names.sort();
    return names;
}

void FolderNames::add(std::string_view name) {
    if (name == "." || name == "..")
        return;
    m_entries.push_back({lowerAscii(splitExtension(name).first), std::string(name)});
}

void FolderNames::sort() {
    // By name within a base name too, so two runs pick the same of TABLE.FPT and table.fpt.
    std::ranges::sort(m_entries, [](const Entry& a, const Entry& b) {
        return std::tie(a.lowerStem, a.name) < std::tie(b.lowerStem, b.name);
    });
}

// The views point into m_entries, so they last only until the names are changed or destroyed.
std::vector<std::string_view> FolderNames::withStem(std::string_view lowerStem) const {
    // equal_range compares an entry with the stem and the stem with an entry, hence both
    // overloads. Neither looks at the name, which fits the order of sort() because the stem comes
    // first in it.
    struct ByStem {
        bool operator()(const Entry& entry, std::string_view stem) const {
            return entry.lowerStem < stem;
        }
        bool operator()(std::string_view stem, const Entry& entry) const {
            return stem < entry.lowerStem;
        }
    };
    const auto [first, last] =
        std::equal_range(m_entries.begin(), m_entries.end(), lowerStem, ByStem{});
    std::vector<std::string_view> names;
    for (auto entry = first; entry != last; ++entry) names.push_back(entry->name);
    return names;
}

std::map<std::string, std::string> findCompanionFiles(const std::string& tablePath,
                                                      const FolderNames* names) {
    const std::string folder = folderOf(tablePath);
    const FolderNames ownNames = names ? FolderNames() : listFolder(folder);
    const std::string stem = lowerAscii(splitExtension(fileNameOf(tablePath)).first);
    std::map<std::string, std::string> companions;
    // The condition yields a reference, not a copy, so the views stay valid through the loop.
    // emplace keeps the first of two names with the same extension: TABLE.FPT sorts before
    // table.fpt and wins.
    for (const std::string_view name : (names ? *names : ownNames).withStem(stem))
        companions.emplace(lowerAscii(splitExtension(name).second), pathInFolder(folder, name));
    return companions;
}

// A file shares its base name with itself, so it is among its own companions; that is why looking
// up path's own extension finds it.
std::optional<std::string> findIgnoringCase(const std::string& path, const FolderNames* names) {
    const auto matches = findCompanionFiles(path, names);
    const auto match = matches.find(lowerAscii(splitExtension(fileNameOf(path)).second));
    if (match == matches.end())
        return std::nullopt;
    return match->second;
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes,
                                         int folderFd) {
    try {
        // Going through readTableHead means that a folder, a device or a file under another
        // program's write lock gives nothing too. An empty file gives an empty string instead.
        const TableFileHead head = readTableHead(path, maxBytes, folderFd);
        return std::string(head.bytes.begin(), head.bytes.end());
    } catch (const EngineError&) {
        return std::nullopt;
    }
}
