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
    return std::string("cannot read the folder: ") + std::strerror(error);
}

enum class EntryKind { Table, Folder };

struct Entry {
    std::string name;
    EntryKind kind;
};

class Walker {
public:
    Walker(bool follow, FolderVisitor& visitor) : m_follow(follow), m_visitor(visitor) {}

    void walk(const std::string& path, const struct stat& status) {
        const FolderId id{status.st_dev, status.st_ino};
        if (std::find(m_ancestors.begin(), m_ancestors.end(), id) != m_ancestors.end()) {
            m_visitor.folderFailed(path, "symbolic link loop: it leads back to a folder above it");
            return;
        }
        m_visitor.enterFolder(path);
        std::vector<Entry> entries;
        FolderListing listing;
        if (!list(path, status, entries, listing))
            return;
        m_ancestors.push_back(id);
        for (const Entry& entry : entries) {
            const std::string child = pathInFolder(path, entry.name);
            if (entry.kind == EntryKind::Table) {
                m_visitor.table(child, &listing);
                continue;
            }
            // Looked at again: without following, a folder turned into a link is left alone.
            struct stat childStatus {};
            const int result = m_follow ? ::stat(child.c_str(), &childStatus)
                                        : ::lstat(child.c_str(), &childStatus);
            if (result != 0)
                m_visitor.folderFailed(child, cannotRead(errno));
            else if (S_ISDIR(childStatus.st_mode))
                walk(child, childStatus);
        }
        m_ancestors.pop_back();
        m_visitor.leaveFolder();
    }

private:
    // The folder's tables and the subfolders to walk, sorted, and every name in it for the
    // files beside the tables; false (reported) when it cannot be read or is no longer the
    // folder status describes.
    bool list(const std::string& path, const struct stat& status, std::vector<Entry>& entries,
              FolderListing& listing) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat opened {};
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != status.st_dev ||
                        opened.st_ino != status.st_ino)) {
            // Swapped (for a link, say) since it was looked at: what it is now was never checked.
            ::close(fd);
            m_visitor.folderFailed(path, "the folder changed while it was being read");
            return false;
        }
        DIR* folder = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (folder == nullptr) {
            const int openError = errno;
            if (fd >= 0)
                ::close(fd);
            m_visitor.folderFailed(path, cannotRead(openError));
            return false;
        }
        const int folderFd = ::dirfd(folder);
        for (;;) {
            errno = 0;
            const dirent* item = ::readdir(folder);
            if (item == nullptr)
                break;
            const std::string_view name = item->d_name;
            listing.add(name);
            if (isHiddenName(name))  // ".", ".." and hidden entries
                continue;
            if (const auto kind = kindOf(folderFd, name, item->d_type))
                entries.push_back({std::string(name), *kind});
        }
        const int readError = errno;
        ::closedir(folder);
        if (readError != 0) {
            m_visitor.folderFailed(path, cannotRead(readError));
            return false;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        listing.sort();
        return true;
    }

    // Tables by name among regular files, links to them included (as the file list does);
    // folders, links to folders only when following. The type from the folder listing spares a
    // stat for nearly every entry.
    std::optional<EntryKind> kindOf(int folderFd, std::string_view name, unsigned char type) const {
        const bool tableName = matchesFileMask(name, TableFileMask);
        if (type == DT_REG)
            return tableName ? std::optional(EntryKind::Table) : std::nullopt;
        if (type == DT_DIR)
            return EntryKind::Folder;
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
                return EntryKind::Folder;
            if (S_ISREG(status.st_mode))
                return tableName ? std::optional(EntryKind::Table) : std::nullopt;
            if (!S_ISLNK(status.st_mode))
                return std::nullopt;
        }
        if (::fstatat(folderFd, nameCopy.c_str(), &status, 0) != 0)
            return std::nullopt;  // a dangling link, as the file list leaves it out
        if (S_ISREG(status.st_mode) && tableName)
            return EntryKind::Table;
        if (S_ISDIR(status.st_mode) && m_follow)
            return EntryKind::Folder;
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
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        visitor.folderFailed(path, cannotRead(errno));
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        visitor.table(root, nullptr);  // a table named among the folders
        return;
    }
    Walker(follow, visitor).walk(path, status);
}
