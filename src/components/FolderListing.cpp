// A folder's entries listed by their bytes: names on Linux need not be valid UTF-8.
#include "FolderListing.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "FileMask.h"
#include "ReadableText.h"

QString readableName(const QByteArray& name) {
    return QString::fromStdString(readableText(std::string_view(name.constData(), name.size())));
}

QByteArray childPath(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

std::vector<FolderEntry> listFolder(const QByteArray& folder, EntryKind kind,
                                    const std::function<bool(const QByteArray&)>& keep) {
    // Listed through the C++ library rather than QDir, which passes over names that are not
    // valid UTF-8.
    std::vector<FolderEntry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder.toStdString(), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        const bool wanted =
            kind == EntryKind::File ? it->is_regular_file(typeError) : it->is_directory(typeError);
        if (isHiddenName(name) || !wanted)
            continue;
        const QByteArray bytes = QByteArray::fromStdString(name);
        if (!keep || keep(bytes))
            entries.push_back({readableName(bytes), bytes});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return QString::compare(a.shown, b.shown, Qt::CaseInsensitive) < 0;
    });
    return entries;
}
