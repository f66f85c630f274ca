#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FileMask.h"
#include "FolderWalk.h"
#include "PathParts.h"

namespace {

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

std::string cannotRead(int error) {
    return std::string("The folder cannot be read: ") + std::strerror(error);
}

// What the walk does with an entry of a folder.
enum class WalkAction { ReportTable, EnterFolder };

struct WalkEntry {
    std::string name;
    WalkAction action;
};

// Closes a folder opened for the walk when the walk leaves it.
class OpenFolder {
public:
    explicit OpenFolder(DIR* folder) : m_folder(folder) {}
    ~OpenFolder() { ::closedir(m_folder); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

private:
    DIR* m_folder;
};

// A folder opened for reading its entries, without following a last link unless asked to.
int openFolderAt(int parentFd, const char* name, bool follow) {
    int fd;
    do {
        fd = ::openat(parentFd, name,
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Each folder is opened relative to the one above it and each table relative to its folder, so
// the walk never builds a path for the system to resolve: a tree deeper than the longest path
// the system takes is walked all the same. The paths built are only for showing. A folder
// stays open while the walk is below it, one descriptor per level.
class Walker {
public:
    Walker(bool follow, FolderVisitor& visitor) : m_follow(follow), m_visitor(visitor) {}

    // fd: the folder, opened; the walk closes it.
    void walk(const std::string& path, int fd) {
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            const int error = errno;
            ::close(fd);
            m_visitor.folderFailed(path, cannotRead(error));
            return;
        }
        const FolderId id{status.st_dev, status.st_ino};
        if (std::find(m_ancestors.begin(), m_ancestors.end(), id) != m_ancestors.end()) {
            ::close(fd);
            m_visitor.folderFailed(path,
                                   "This symbolic link leads back to a folder above it: a loop");
            return;
        }
        m_visitor.enterFolder(path);
        DIR* stream = ::fdopendir(fd);
        if (stream == nullptr) {
            const int error = errno;
            ::close(fd);
            m_visitor.folderFailed(path, cannotRead(error));
            return;
        }
        const OpenFolder folder(stream);
        TableFolder tables;
        tables.fd = ::dirfd(stream);
        std::vector<WalkEntry> entries;
        if (!list(path, stream, entries, tables.names))
            return;
        m_ancestors.push_back(id);
        for (const WalkEntry& entry : entries) {
            const std::string child = pathInFolder(path, entry.name);
            if (entry.action == WalkAction::ReportTable) {
                m_visitor.table(child, &tables);
                continue;
            }
            // Opened by name again: without following, a folder turned into a link is left alone.
            const int childFd = openFolderAt(tables.fd, entry.name.c_str(), m_follow);
            if (childFd >= 0)
                walk(child, childFd);
            else if (errno != ENOTDIR && (m_follow || errno != ELOOP))
                m_visitor.folderFailed(child, cannotRead(errno));
        }
        m_ancestors.pop_back();
        m_visitor.leaveFolder();
    }

private:
    // The folder's tables and the subfolders to walk, sorted, and every name in it for the
    // files beside the tables; false (reported) when it cannot be read.
    bool list(const std::string& path, DIR* folder, std::vector<WalkEntry>& entries,
              FolderNames& names) {
        const int folderFd = ::dirfd(folder);
        for (;;) {
            errno = 0;
            const dirent* item = ::readdir(folder);
            if (item == nullptr)
                break;
            const std::string_view name = item->d_name;
            names.add(name);
            if (isHiddenName(name))  // ".", ".." and hidden entries
                continue;
            if (const auto action = actionFor(folderFd, name, item->d_type))
                entries.push_back({std::string(name), *action});
        }
        if (const int readError = errno; readError != 0) {
            m_visitor.folderFailed(path, cannotRead(readError));
            return false;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const WalkEntry& a, const WalkEntry& b) { return a.name < b.name; });
        names.sort();
        return true;
    }

    // Tables by name among regular files, links to them included (as the file list does);
    // folders, links to folders only when following. The type from the folder listing spares a
    // stat for nearly every entry.
    std::optional<WalkAction> actionFor(int folderFd, std::string_view name,
                                        unsigned char type) const {
        const bool tableName = matchesFileMask(name, TableFileMask);
        if (type == DT_REG)
            return tableName ? std::optional(WalkAction::ReportTable) : std::nullopt;
        if (type == DT_DIR)
            return WalkAction::EnterFolder;
        if (type != DT_LNK && type != DT_UNKNOWN)
            return std::nullopt;
        if (type == DT_LNK && !tableName && !m_follow)
            return std::nullopt;
        const std::string nameCopy(name);
        struct stat status {};
        if (type == DT_UNKNOWN) {
            if (::fstatat(folderFd, nameCopy.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                return std::nullopt;
            if (S_ISDIR(status.st_mode))
                return WalkAction::EnterFolder;
            if (S_ISREG(status.st_mode))
                return tableName ? std::optional(WalkAction::ReportTable) : std::nullopt;
            if (!S_ISLNK(status.st_mode))
                return std::nullopt;
        }
        if (::fstatat(folderFd, nameCopy.c_str(), &status, 0) != 0)
            return std::nullopt;  // a dangling link, as the file list leaves it out
        if (S_ISREG(status.st_mode) && tableName)
            return WalkAction::ReportTable;
        if (S_ISDIR(status.st_mode) && m_follow)
            return WalkAction::EnterFolder;
        return std::nullopt;
    }

    bool m_follow;
    FolderVisitor& m_visitor;
    std::vector<FolderId> m_ancestors;
};

}  // namespace

void walkFolder(const std::string& root, bool follow, FolderVisitor& visitor) {
    std::string path = root;
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    // The root itself is followed where it is a link.
    const int fd = openFolderAt(AT_FDCWD, path.c_str(), true);
    if (fd >= 0) {
        Walker(follow, visitor).walk(path, fd);
        return;
    }
    if (errno == ENOTDIR) {
        visitor.table(root, nullptr);  // a table named among the folders
        return;
    }
    visitor.folderFailed(path, cannotRead(errno));
}
