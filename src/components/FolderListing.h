// A folder's entries listed by their bytes: names on Linux need not be valid UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class EntryKind { File, Folder };

// The name readably: bytes that are not UTF-8 and control characters become U+FFFD.
QString readableName(std::string_view name);
inline QString readableName(const QByteArray& name) {
    return readableName(std::string_view(name.constData(), std::size_t(name.size())));
}

// The path of name inside folder, both as the file system spells them.
QByteArray childPath(const QByteArray& folder, const QByteArray& name);

// A folder's entries in their order: the names' bytes lie side by side in one buffer, and a
// name is made readable only when it is shown, so that a folder of many thousand entries is
// listed at little more than the cost of reading it.
class ListedNames {
public:
    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }

    // The entry's name as the file system spells it, to open it by.
    std::string_view name(std::size_t row) const {
        return std::string_view(m_bytes).substr(m_rows[row].offset, m_rows[row].length);
    }
    QByteArray nameBytes(std::size_t row) const {
        const std::string_view bytes = name(row);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    // The entry's name readably, on one line.
    QString shown(std::size_t row) const { return readableName(name(row)); }

    // The row of the entry of the wanted name, or -1.
    int rowOf(std::string_view wanted) const;

private:
    friend ListedNames listEntries(const QByteArray& folder, EntryKind kind,
                                  const std::function<bool(std::string_view)>& keep);

    struct Span {
        std::size_t offset;
        std::uint32_t length;
    };

    std::string m_bytes;       // the names one after another, in the order they were read
    std::vector<Span> m_rows;  // into m_bytes, in the order shown
};

// The folder's files or subfolders (links followed), hidden (dot) ones left out, that keep
// accepts by their names' bytes, sorted by the shown name without regard to case; names that
// fold alike keep the order of their bytes. A folder that cannot be read lists nothing.
ListedNames listEntries(const QByteArray& folder, EntryKind kind,
                       const std::function<bool(std::string_view)>& keep = {});
