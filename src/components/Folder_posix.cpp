// The process's current folder: where it is and entering another, by the folder's bytes.
#include "Folder.h"

#include <cerrno>
#include <filesystem>

#include <dirent.h>
#include <unistd.h>

#include "InOutError.h"

QByteArray currentFolder() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? QByteArrayLiteral("/") : QByteArray::fromStdString(path.string());
}

void enterFolder(const QByteArray& path) {
    // Listing it first: a folder we may enter but not read would show as empty.
    DIR* folder = ::opendir(path.constData());
    if (folder == nullptr)
        throw EInOutError(errno);
    ::closedir(folder);
    if (::chdir(path.constData()) != 0)
        throw EInOutError(errno);
}
