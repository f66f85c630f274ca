// A folder's entries listed by their bytes: names on Linux need not be valid UTF-8.
#include "FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "FileMask.h"
#include "ReadableText.h"

namespace {

// Printable ASCII reads as it is: most names need no closer look.
bool isPlainAscii(const QByteArray& name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The kind the folder's record gives, or for a link (followed) or a file system that does not
// say, the kind stat finds.
bool isWanted(int folderFd, const dirent& entry, EntryKind kind) {
    unsigned char type = entry.d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat status {};
        if (::fstatat(folderFd, entry.d_name, &status, 0) != 0)
            return false;
        type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    return type == (kind == EntryKind::File ? DT_REG : DT_DIR);
}

}  // namespace

QString readableName(const QByteArray& name) {
    if (isPlainAscii(name))
        return QString::fromLatin1(name);
    return QString::fromStdString(readableText(std::string_view(name.constData(), name.size())));
}

QByteArray childPath(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

std::vector<FolderEntry> listFolder(const QByteArray& folder, EntryKind kind,
                                    const std::function<bool(std::string_view)>& keep) {
    // Listed by the system's own calls rather than QDir, which passes over names that are not
    // valid UTF-8.
    std::vector<FolderEntry> entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(folder.constData()), ::closedir);
    if (stream == nullptr)
        return entries;
    const int folderFd = ::dirfd(stream.get());
    while (const dirent* entry = ::readdir(stream.get())) {
        if (isHiddenName(entry->d_name) || !isWanted(folderFd, *entry, kind))
            continue;
        if (keep && !keep(entry->d_name))
            continue;
        QByteArray bytes(entry->d_name);
        entries.push_back({readableName(bytes), std::move(bytes)});
    }
    // Sorted by keys folded once, not folded again in each comparison, and compared as plain
    // UTF-16 code units; names that fold alike keep the order of their bytes.
    struct Key {
        QString folded;
        std::size_t index;
        std::u16string_view view() const {
            return {reinterpret_cast<const char16_t*>(folded.utf16()), std::size_t(folded.size())};
        }
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index)
        keys.push_back({entries[index].shown.toCaseFolded(), index});
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int byKey = a.view().compare(b.view());
        return byKey != 0 ? byKey < 0 : entries[a.index].name < entries[b.index].name;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const Key& key : keys) sorted.push_back(std::move(entries[key.index]));
    return sorted;
}
