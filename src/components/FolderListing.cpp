// A folder's entries listed by their bytes: names on Linux need not be valid UTF-8.
#include "FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "FileMask.h"
#include "ReadableText.h"

namespace {

// Rows of a list view are ints.
constexpr std::size_t MaxEntries = std::size_t(std::numeric_limits<int>::max());
// Folded code units held in each sort key, four to a 64-bit part: enough to settle most
// comparisons at once.
constexpr std::size_t HeadUnits = 8;

// Printable ASCII reads as it is: most names need no closer look.
bool isPlainAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

char16_t foldedAscii(char c) {
    return char16_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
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

// The names as read, and how each sorts: by its shown name folded, then by its bytes. A plain
// ASCII name folds byte by byte where it lies; any other name's shown form is folded once into
// a buffer of its own.
class SortedNames {
public:
    explicit SortedNames(std::string& bytes) : m_bytes(bytes) {}

    void add(std::string_view name) {
        Entry entry{m_bytes.size(), 0, std::uint32_t(name.size()), 0, isPlainAscii(name)};
        m_bytes.append(name);
        if (!entry.plain) {
            const QString shown = readableName(name).toCaseFolded();
            entry.folded = m_folded.size();
            entry.foldedLength = std::uint32_t(shown.size());
            m_folded.append(reinterpret_cast<const char16_t*>(shown.utf16()),
                            std::size_t(shown.size()));
        }
        // A shown name holds no U+0000 (a control, shown as U+FFFD), so a short name's zeros
        // put it first.
        SortKey key{{}, std::uint32_t(m_entries.size())};
        for (std::size_t unit = 0; unit < HeadUnits; ++unit) {
            std::uint64_t& part = key.head[unit / 4];
            part = part << 16 | (unit < length(entry) ? unitOf(entry, unit) : 0u);
        }
        m_entries.push_back(entry);
        m_keys.push_back(key);
    }

    std::size_t size() const { return m_entries.size(); }

    // Where each name lies in the bytes, in the order shown.
    template <typename Span>
    std::vector<Span> sortedSpans() {
        std::sort(m_keys.begin(), m_keys.end(),
                  [this](const SortKey& a, const SortKey& b) { return before(a, b); });
        std::vector<Span> spans;
        spans.reserve(m_keys.size());
        for (const SortKey& key : m_keys) {
            const Entry& entry = m_entries[key.entry];
            spans.push_back({entry.name, entry.nameLength});
        }
        return spans;
    }

private:
    struct Entry {
        std::size_t name;    // offset in the bytes
        std::size_t folded;  // offset in the folded buffer, for a name that is not plain
        std::uint32_t nameLength;
        std::uint32_t foldedLength;
        bool plain;
    };

    struct SortKey {
        std::array<std::uint64_t, 2> head;  // the first folded units, first highest
        std::uint32_t entry;
    };

    static std::size_t length(const Entry& entry) {
        return entry.plain ? entry.nameLength : entry.foldedLength;
    }

    char16_t unitOf(const Entry& entry, std::size_t unit) const {
        return entry.plain ? foldedAscii(m_bytes[entry.name + unit])
                           : m_folded[entry.folded + unit];
    }

    std::string_view bytesOf(const Entry& entry) const {
        return std::string_view(m_bytes).substr(entry.name, entry.nameLength);
    }

    bool before(const SortKey& a, const SortKey& b) const {
        // Compared part by part: std::array's own comparison goes through memcmp.
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        // Equal heads: both names run past the head, or both are the same folded name.
        const Entry& first = m_entries[a.entry];
        const Entry& second = m_entries[b.entry];
        const std::size_t common = std::min(length(first), length(second));
        for (std::size_t unit = HeadUnits; unit < common; ++unit) {
            const char16_t x = unitOf(first, unit);
            const char16_t y = unitOf(second, unit);
            if (x != y)
                return x < y;
        }
        if (length(first) != length(second))
            return length(first) < length(second);
        return bytesOf(first) < bytesOf(second);
    }

    std::string& m_bytes;
    std::u16string m_folded;
    std::vector<Entry> m_entries;  // in the order read
    std::vector<SortKey> m_keys;
};

}  // namespace

QString readableName(std::string_view name) {
    if (isPlainAscii(name))
        return QString::fromLatin1(name.data(), qsizetype(name.size()));
    return QString::fromStdString(readableText(name));
}

QByteArray childPath(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

int ListedNames::rowOf(std::string_view wanted) const {
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (name(row) == wanted)
            return int(row);
    return -1;
}

ListedNames listEntries(const QByteArray& folder, EntryKind kind,
                       const std::function<bool(std::string_view)>& keep) {
    // Listed by the system's own calls rather than QDir, which passes over names that are not
    // valid UTF-8.
    ListedNames listed;
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(folder.constData()), ::closedir);
    if (stream == nullptr)
        return listed;
    const int folderFd = ::dirfd(stream.get());
    SortedNames names(listed.m_bytes);
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string_view name(entry->d_name);
        if (isHiddenName(name) || !isWanted(folderFd, *entry, kind))
            continue;
        if (keep && !keep(name))
            continue;
        if (names.size() == MaxEntries)
            break;
        names.add(name);
    }
    listed.m_rows = names.sortedSpans<ListedNames::Span>();
    return listed;
}
