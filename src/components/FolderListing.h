// A folder's entries listed by their bytes: names on Linux need not be valid UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string_view>
#include <vector>

struct FolderEntry {
    QString shown;    // readable on one line: what cannot be shown is U+FFFD
    QByteArray name;  // as the file system spells it, to open it by
};

enum class EntryKind { File, Folder };

// The name readably: bytes that are not UTF-8 and control characters become U+FFFD.
QString readableName(const QByteArray& name);

// The path of name inside folder, both as the file system spells them.
QByteArray childPath(const QByteArray& folder, const QByteArray& name);

// The folder's files or subfolders (links followed), hidden (dot) ones left out, that keep
// accepts by their names' bytes, sorted by the shown name without regard to case. A folder that
// cannot be read lists nothing.
std::vector<FolderEntry> listFolder(const QByteArray& folder, EntryKind kind,
                                    const std::function<bool(std::string_view)>& keep = {});
