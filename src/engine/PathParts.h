// A file path's folder, name, base name and extension, split as std::filesystem splits them but
// without building a path object, which cost more than reading a table's header.
#pragma once

#include <string>
#include <string_view>
#include <utility>

// What follows the last '/': the whole path when there is none, nothing after a trailing '/'.
inline std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder that holds the file: "." for a bare name, "/" for a file in the root.
inline std::string folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

// folder + "/" + name, without doubling the root's slash.
inline std::string pathInFolder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('/'))
        path += '/';
    path += name;
    return path;
}

// A file name's base name and extension, split at the last dot unless the name starts with it
// (".profile") or is "..".
inline std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..")
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}
