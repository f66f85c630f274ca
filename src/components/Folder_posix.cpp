// Entering a folder: it becomes the process's current folder.
#include "Folder.h"

#include <QFile>
#include <QString>

#include <cerrno>

#include <dirent.h>
#include <unistd.h>

#include "InOutError.h"

void enterFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Listing it first: a folder we may enter but not read would show as empty.
    DIR* folder = ::opendir(native.constData());
    if (folder == nullptr)
        throw EInOutError(errno);
    ::closedir(folder);
    if (::chdir(native.constData()) != 0)
        throw EInOutError(errno);
}
