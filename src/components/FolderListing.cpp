// A folder's entries listed by their bytes: names on Linux need not be valid UTF-8.
#include "FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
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

// A name's place in the sorted list.
struct SortKey {
    std::array<std::uint64_t, 2> head;  // the first eight folded code units, first one highest
    std::size_t offset;                 // of the whole folded name in the shared buffer
    std::size_t length;
    std::size_t index;  // of the entry
};

// Appends the entry's shown name, folded, to the buffer.
SortKey sortKey(const FolderEntry& entry, std::size_t index, std::u16string& folded) {
    SortKey key{{}, folded.size(), 0, index};
    if (isPlainAscii(entry.name)) {
        for (const char c : entry.name)
            folded.push_back(char16_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    } else {
        const QString name = entry.shown.toCaseFolded();
        folded.append(reinterpret_cast<const char16_t*>(name.utf16()), std::size_t(name.size()));
    }
    key.length = folded.size() - key.offset;
    // A name holds no U+0000 (a control, shown as U+FFFD), so a short name's zeros come first.
    for (std::size_t unit = 0; unit < 4 * key.head.size(); ++unit) {
        std::uint64_t& part = key.head[unit / 4];
        part = part << 16 | (unit < key.length ? folded[key.offset + unit] : 0u);
    }
    return key;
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
    // Sorted by keys folded once, not folded again in each comparison: the keys, UTF-16 code
    // units, lie side by side in one buffer, and each key's first eight units in the key itself
    // settle most comparisons. Names that fold alike keep the order of their bytes.
    std::u16string folded;
    folded.reserve(std::accumulate(entries.begin(), entries.end(), std::size_t(0),
                                   [](std::size_t sum, const FolderEntry& entry) {
                                       return sum + std::size_t(entry.shown.size());
                                   }));
    std::vector<SortKey> keys;
    keys.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index)
        keys.push_back(sortKey(entries[index], index, folded));
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int byKey = std::u16string_view(folded)
                              .substr(a.offset, a.length)
                              .compare(std::u16string_view(folded).substr(b.offset, b.length));
        return byKey != 0 ? byKey < 0 : entries[a.index].name < entries[b.index].name;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const SortKey& key : keys) sorted.push_back(std::move(entries[key.index]));
    return sorted;
}
