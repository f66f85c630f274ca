// A path handed to the program from outside (its command line, a drop) and what it names.
#include "PathToOpen.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

namespace {

bool isTableName(const std::string& name) {
    // The extension is ASCII, so decoding the rest of the name cannot change the answer.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
    // The leading dot is tested first, so a file named just ".db" is no table, while "ORDERS.DBF"
    // is and "orders.db.bak" is not.
    return !name.starts_with('.') && (shown.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) ||
                                      shown.endsWith(QLatin1String(".db"), Qt::CaseInsensitive));
}

QByteArray bytes(const std::filesystem::path& path) {
    return QByteArray::fromStdString(path.string());
}

}  // namespace

PathToOpen classifyPath(const std::string& path) {
    namespace fs = std::filesystem;
    PathToOpen target;
    target.path = path;
    if (path.empty())
        return target;
    std::error_code error;
    // Dots are folded as text, before any link is followed: "/a/link/../b" becomes "/a/b" even
    // where link leads to another folder. If absolute() fails, the error test below returns the
    // path as it was given, with kind Other.
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    if (error)
        return target;
    target.path = absolute.string();
    // Given an error code, status() reports a missing or unreachable path in its result instead of
    // throwing; neither test below then holds and the kind stays Other.
    const fs::file_status status = fs::status(absolute, error);
    if (fs::is_directory(status)) {
        target.kind = PathToOpen::Kind::Folder;
        target.folder = bytes(absolute);
    } else if (fs::is_regular_file(status) && isTableName(absolute.filename().string())) {
        target.kind = PathToOpen::Kind::Table;
        target.folder = bytes(absolute.parent_path());
        target.name = absolute.filename().string();
    }
    return target;
}

std::vector<std::string> localPaths(const QMimeData& data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        // The fully encoded form is pure ASCII, so toLatin1() loses nothing, and decoding the
        // percent signs gives raw bytes: "%E9" becomes the single byte E9.
        const QByteArray path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!path.isEmpty())
            paths.push_back(path.toStdString());
    }
    return paths;
}
