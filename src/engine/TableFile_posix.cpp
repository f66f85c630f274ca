#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "AsciiCase.h"
#include "EngineError.h"
#include "TableFile.h"

namespace {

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

std::string openFault(int error) {
    switch (error) {
        case ENOENT:
            return "the table file does not exist";
        case EACCES:
        case EPERM:
            return "permission denied: the table file cannot be read";
        case ELOOP:
            return "the table's path has too many levels of symbolic links";
        case ENAMETOOLONG:
            return "the table's path is too long";
        case EMFILE:
        case ENFILE:
            return "too many open files";
        default:
            return std::string("the table file cannot be opened: ") + std::strerror(error);
    }
}

// O_NONBLOCK keeps a FIFO or device from blocking the open; it is checked for below.
int openReadOnly(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool heldWithWriteLock(int fd) {
    struct flock query {};
    query.l_type = F_RDLCK;  // a read lock conflicts only with another program's write lock
    query.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK)
        return true;
    query = {};
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
}

}  // namespace

TableFileHead readTableHead(const std::string& path, std::size_t maxBytes) {
    const FileDescriptor file(openReadOnly(path));
    if (file.get() < 0)
        throw EngineError(openFault(errno));

    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw EngineError(openFault(errno));
    if (S_ISDIR(status.st_mode))
        throw EngineError("this is a folder, not a table file");
    if (!S_ISREG(status.st_mode))
        throw EngineError("this is not a regular file (a device, pipe or socket)");
    if (heldWithWriteLock(file.get()))
        throw EngineError("the table is in use by another program");

    TableFileHead head;
    head.fileSize = static_cast<std::uint64_t>(status.st_size);
    head.bytes.resize(std::min<std::uint64_t>(head.fileSize, maxBytes));
    std::size_t filled = 0;
    while (filled < head.bytes.size()) {
        const ssize_t got = ::pread(file.get(), head.bytes.data() + filled,
                                    head.bytes.size() - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EngineError(std::string("the table file cannot be read: ") +
                              std::strerror(errno));
        if (got == 0)
            break;  // the file shrank since it was opened
        filled += static_cast<std::size_t>(got);
    }
    if (filled < head.bytes.size()) {
        head.bytes.resize(filled);
        head.fileSize = filled;
    }
    return head;
}

std::map<std::string, std::string> findCompanionFiles(const std::string& tablePath) {
    const std::filesystem::path table(tablePath);
    const std::string stem = lowerAscii(table.stem().string());
    std::filesystem::path folder = table.parent_path();
    if (folder.empty())
        folder = ".";
    std::map<std::string, std::string> companions;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return companions;
    while (const dirent* entry = ::readdir(directory)) {
        const std::filesystem::path name(entry->d_name);
        if (lowerAscii(name.stem().string()) == stem)
            companions.emplace(lowerAscii(name.extension().string()), (folder / name).string());
    }
    ::closedir(directory);
    return companions;
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes) {
    try {
        const TableFileHead head = readTableHead(path, maxBytes);
        return std::string(head.bytes.begin(), head.bytes.end());
    } catch (const EngineError&) {
        return std::nullopt;
    }
}
